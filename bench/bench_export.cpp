#include "Bench.h"

#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"
#include "core/export/ExportOptions.h"
#include "core/export/TableExport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The whole of ZipPro, every column, exported as the wizard does it (a job on a worker with a
// connection of its own, progress every 100 rows delivered to this thread), next to the engine's
// own shell writing the same query as CSV to a file. Rounds take turns, so both see the same cache.
void benchExport()
{
    const QString path = benchLocations().defaultDataFolder + QStringLiteral("vellZipMaster.db");
    auto db = vz::data::Database::open(path, vz::data::Database::Mode::ReadOnly);
    if (!db) {
        std::printf("export: cannot open %s: %s\n", qPrintable(path), qPrintable(db.error().description));
        return;
    }
    auto columns = (*db)->columns(QStringLiteral("ZipPro"));
    if (!columns) {
        std::printf("export: no ZipPro: %s\n", qPrintable(columns.error().description));
        return;
    }
    QStringList fields;
    for (const auto& c : *columns)
        fields << c.name;
    const QString sql = vz::exporting::exportSql(QStringLiteral("ZipPro"), fields);
    const qint64 rows = (*db)->count(sql).value_or(0);
    // The account the program logs in with on the default data.
    const vz::data::DatabaseSource database{path, vz::data::kMasterWorkgroup, QStringLiteral("zevaZiri"),
                                            QStringLiteral("R#p2Lx9@Qw")};
    QTemporaryDir dir;
    const QString shellOut = dir.filePath(QStringLiteral("shell.csv"));

    const auto runShell = [&]() -> double {
        QProcess shell;
        shell.setStandardOutputFile(shellOut);
        const auto start = Clock::now();
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-readonly"), path, sql});
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
            return -1.0;
        return msSince(start);
    };
    const auto runExport = [&](vz::exporting::ExportFileType type, const QString& out, int& progressSeen) -> double {
        vz::ValueJob<vz::exporting::TableExportOutcome> job;
        progressSeen = 0;
        QObject::connect(&job, &vz::Job::progressed, &job, [&progressSeen](const QString&) { ++progressSeen; });
        const vz::exporting::ExportRequest request{sql, out, type, type == vz::exporting::ExportFileType::Comma};
        const auto start = Clock::now();
        job.start([&](vz::JobControl& control) -> vz::Result<vz::exporting::TableExportOutcome> {
            return vz::exporting::exportTable(database, request, control);
        });
        job.wait();
        const double ms = msSince(start);
        const bool ok = job.value() && job.value()->kind == vz::exporting::TableExportOutcome::Completed;
        return ok ? ms : -1.0;
    };

    {
        // What logging in costs: part of every export through a job.
        const auto start = Clock::now();
        auto own = database.open();
        std::printf("  opening the job's connection (workgroup login)  %.1f ms%s\n", msSince(start),
                    own ? "" : " (failed)");
        vz::JobControl quiet;
        const auto direct = Clock::now();
        const auto out = vz::exporting::writeTableExport(
            **db, {sql, dir.filePath(QStringLiteral("direct.csv")), vz::exporting::ExportFileType::Comma, true}, quiet);
        std::printf("  export on an open connection  %.1f ms (%s)\n", msSince(direct),
                    out.kind == vz::exporting::TableExportOutcome::Completed ? "completed" : "failed");
    }
    constexpr int kRounds = 7;
    std::vector<double> shell, csv, fixed;
    int progressCsv = 0;
    int progressFixed = 0;
    const QString csvOut = dir.filePath(QStringLiteral("zippro.csv"));
    const QString fixedOut = dir.filePath(QStringLiteral("zippro.txt"));
    for (int round = 0; round < kRounds; ++round) {
        shell.push_back(runShell());
        csv.push_back(runExport(vz::exporting::ExportFileType::Comma, csvOut, progressCsv));
        fixed.push_back(runExport(vz::exporting::ExportFileType::Text, fixedOut, progressFixed));
    }
    if (std::min({*std::min_element(shell.begin(), shell.end()), *std::min_element(csv.begin(), csv.end()),
                  *std::min_element(fixed.begin(), fixed.end())}) < 0) {
        std::printf("export: a run failed (is sqlite3 installed?)\n");
        return;
    }
    const double s = median(shell);
    std::printf("export ZipPro: %lld rows, %lld columns, median of %d rounds\n", static_cast<long long>(rows),
                static_cast<long long>(fields.size()), kRounds);
    std::printf("  sqlite3 -csv (baseline)     %8.1f ms  %9lld bytes\n", s,
                static_cast<long long>(QFileInfo(shellOut).size()));
    std::printf("  export comma-delimited      %8.1f ms  %9lld bytes  ratio %.2f  (%d progress reports seen)\n",
                median(csv), static_cast<long long>(QFileInfo(csvOut).size()), median(csv) / s, progressCsv);
    std::printf("  export fixed-length         %8.1f ms  %9lld bytes  ratio %.2f  (%d progress reports seen)\n",
                median(fixed), static_cast<long long>(QFileInfo(fixedOut).size()), median(fixed) / s, progressFixed);
}

} // namespace

VZ_BENCH(export, benchExport)
