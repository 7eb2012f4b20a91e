/*
 * Compares the program's register import and database compaction with the sqlite3 shell doing
 * comparable work. It first copies the default data files into a temporary folder, so every import
 * and compaction changes only those copies. The steps then run in order: the shell import from the
 * attached table, the shell import through a view, the program's import, the shell's VACUUM INTO
 * and the program's compaction. Each is timed over three runs and the medians are printed with
 * their ratios.
 */
#include "Bench.h"

#include "core/common/Job.h"
#include "core/data/Compaction.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseImport.h"
#include "core/data/DatabaseSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace vz;

// Three runs per figure, so the median is the second fastest.
constexpr int kRuns = 3;

// Stops at the first failed run and returns -1, so any negative figure means a failure.
double medianMs(const std::function<bool()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        if (!run())
            return -1;
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// The sqlite3 shell running sql on database, as a baseline of the same work outside the program.
bool sqliteShell(const QString& database, const QString& sql)
{
    // -bail stops at the first failing statement. Success needs a normal exit with code 0 within
    // 120 s.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database, sql});
    return shell.waitForFinished(120000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

void benchImportCompact()
{
    const QString from = benchLocations().defaultDataFolder;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // All four files are required, and any failed copy stops the bench.
    for (const char* name : {"vellZipMaster.db", "ZipCodeRegister.db", "ZipCodeCensus.db", "Codex.mdw"}) {
        if (!QFile::copy(from + QLatin1String(name), folder + QLatin1String(name))) {
            std::printf("import/compact: default data not found in %s\n", qPrintable(from));
            return;
        }
    }
    // Without the shell there is no baseline, so the bench stops before timing the program at all.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        std::printf("import/compact: the sqlite3 shell is not installed; no baseline\n");
        return;
    }
    const QString master = folder + QStringLiteral("vellZipMaster.db");
    const QString registerFile = folder + QStringLiteral("ZipCodeRegister.db");
    // The source points at the copied master, not the default data.
    const data::DatabaseSource source{master, data::kMasterWorkgroup, QStringLiteral("zevaZiri"),
                                      QStringLiteral("R#p2Lx9@Qw")};
    // One JobControl serves every import and compaction run.
    JobControl control;

    // Import of the default register with ZipSolo rebuilt, against the shell doing the same
    // statements in one transaction on an attached file.
    const QString shellImport =
        QStringLiteral("ATTACH '%1' AS r; BEGIN; DELETE FROM ZipPro; INSERT INTO ZipPro SELECT * FROM r.ZipPro; "
                       "DELETE FROM ZipSolo; INSERT INTO ZipSolo SELECT DISTINCT ZipCode, MajorCity, County, "
                       "CountyFIPS, State, StateFIPS, Latitude, Longitude, AreaCode, TimeZone, DaylightSavings "
                       "FROM ZipPro; COMMIT;")
            .arg(registerFile);
    // Each run repeats the delete and the insert, so all three runs do the same work on the same
    // tables.
    const double shellMs = medianMs([&] { return sqliteShell(master, shellImport); });
    // The link is a view over the attached file, which rules out the engine's transfer of whole
    // records into an empty table: the shell through such a view is the like-for-like baseline.
    QString shellViaView = shellImport;
    // Two edits: the insert now reads from the temporary view ZipProLnk, and the view is created
    // right after the ATTACH and before BEGIN.
    shellViaView.replace(QStringLiteral("FROM r.ZipPro;"), QStringLiteral("FROM ZipProLnk;"))
        .replace(QStringLiteral("AS r; BEGIN;"),
                 QStringLiteral("AS r; CREATE TEMP VIEW ZipProLnk AS SELECT * FROM r.ZipPro; BEGIN;"));
    const double shellViewMs = medianMs([&] { return sqliteShell(master, shellViaView); });
    QString error;
    // error keeps the description of a failed import, printed if the median comes back negative.
    const double importMs = medianMs([&] {
        const Status s = data::importDatabase(data::ImportSource::Register, source, registerFile, control);
        if (!s)
            error = s.error().description;
        return bool(s);
    });
    if (importMs < 0) {
        std::printf("import: %s\n", qPrintable(error));
        return;
    }
    // Rows are counted on the copy after the imports, and stay -1 if opening or counting fails.
    qint64 rows = -1;
    if (auto db = data::Database::open(master); db) {
        if (auto n = (*db)->count(QStringLiteral("SELECT 1 FROM ZipPro")); n)
            rows = *n;
    }
    std::printf("import register (%lld rows, ZipSolo rebuilt), median of %d: %.1f ms | sqlite3 shell, same "
                "statements on the attached table: %.1f ms, ratio %.2f | through a view as the link: %.1f ms, "
                "ratio %.2f\n",
                static_cast<long long>(rows), kRuns, importMs, shellMs, importMs / shellMs, shellViewMs,
                importMs / shellViewMs);

    // Compaction (backup copy, VACUUM INTO, fsync, rename) against the shell's VACUUM INTO alone.
    const QString shellTarget = folder + QStringLiteral("shell-vacuum.db");
    const double vacuumMs = medianMs([&] {
        // The previous run's file is removed first, since VACUUM INTO will not write over an
        // existing non-empty file.
        QFile::remove(shellTarget);
        return sqliteShell(master, QStringLiteral("VACUUM INTO '%1';").arg(shellTarget));
    });
    // Compacts the copied master three times, so each later run works on an already compacted
    // file.
    const double compactMs = medianMs([&] {
        const Status s = data::compactDatabase(source, control);
        if (!s)
            error = s.error().description;
        return bool(s);
    });
    if (compactMs < 0) {
        std::printf("compact: %s\n", qPrintable(error));
        return;
    }
    // The size is given in decimal megabytes, bytes divided by 1e6.
    std::printf("compact master (%.1f MB), median of %d: %.1f ms | sqlite3 shell VACUUM INTO: %.1f ms | ratio %.2f\n",
                QFileInfo(master).size() / 1e6, kRuns, compactMs, vacuumMs, compactMs / vacuumMs);
}

} // namespace

// Registers the case under the name importcompact.
VZ_BENCH(importcompact, benchImportCompact)
