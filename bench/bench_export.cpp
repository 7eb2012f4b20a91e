/*
 * Benchmarks exporting the whole ZipPro table from the default master database, in three groups.
 * First it times opening the job's own connection and one direct writeTableExport. Then it
 * alternates writeTableExport with a hand-written SQLite C-API loop that produces the same CSV,
 * and prints medians, ranges and their ratio. Finally it runs rounds of the sqlite3 shell, a comma
 * export and a fixed-length export through a job, and prints each against the shell. All output
 * goes to one temporary directory that lives for the whole function, and a failed round in the
 * last group suppresses its summary.
 */
#include "Bench.h"

#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"
#include "core/export/ExportOptions.h"
#include "core/export/TableExport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone. Returns 0 for an empty
// vector and the upper middle for an even count.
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
    // The column list drives the SELECT, so every column of ZipPro is exported.
    auto columns = (*db)->columns(QStringLiteral("ZipPro"));
    if (!columns) {
        std::printf("export: no ZipPro: %s\n", qPrintable(columns.error().description));
        return;
    }
    QStringList fields;
    for (const auto& c : *columns)
        fields << c.name;
    // One SQL text is shared by the shell, the C-API loop and both export types, so all of them
    // write the same rows.
    const QString sql = vz::exporting::exportSql(QStringLiteral("ZipPro"), fields);
    // The row count is only used in the report and shows 0 if counting fails.
    const qint64 rows = (*db)->count(sql).value_or(0);
    // The account the program logs in with on the default data.
    const vz::data::DatabaseSource database{path, vz::data::kMasterWorkgroup, QStringLiteral("zevaZiri"),
                                            QStringLiteral("R#p2Lx9@Qw")};
    QTemporaryDir dir;
    const QString shellOut = dir.filePath(QStringLiteral("shell.csv"));

    // The time includes starting the shell process. Output goes to a file, so the figure includes
    // writing the CSV. A run that does not finish within 60 s, or exits non-zero, gives -1.
    const auto runShell = [&]() -> double {
        QProcess shell;
        shell.setStandardOutputFile(shellOut);
        const auto start = Clock::now();
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-readonly"), path, sql});
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
            return -1.0;
        return msSince(start);
    };
    // Each call builds a fresh ValueJob. The progress counter is reset, then incremented once per
    // progressed signal, and the connection uses the job as its context, so it ends with the job.
    // The request's last field is true only for comma exports.
    const auto runExport = [&](vz::exporting::ExportFileType type, const QString& out, int& progressSeen) -> double {
        vz::ValueJob<vz::exporting::TableExportOutcome> job;
        progressSeen = 0;
        QObject::connect(&job, &vz::Job::progressed, &job, [&progressSeen](const QString&) { ++progressSeen; });
        const vz::exporting::ExportRequest request{sql, out, type, type == vz::exporting::ExportFileType::Comma};
        const auto start = Clock::now();
        // wait blocks until the job is done, so the measured time covers starting the job, the
        // export itself and the delivery of its result.
        job.start([&](vz::JobControl& control) -> vz::Result<vz::exporting::TableExportOutcome> {
            return vz::exporting::exportTable(database, request, control);
        });
        job.wait();
        const double ms = msSince(start);
        // Only a Completed outcome counts as success. Anything else, including a missing value,
        // gives -1.
        const bool ok = job.value() && job.value()->kind == vz::exporting::TableExportOutcome::Completed;
        return ok ? ms : -1.0;
    };

    {
        // What logging in costs: part of every export through a job.
        const auto start = Clock::now();
        // Opening the connection is timed on its own. The result is only used to report a failure.
        auto own = database.open();
        std::printf("  opening the job's connection (workgroup login)  %.1f ms%s\n", msSince(start),
                    own ? "" : " (failed)");
        // A default JobControl that nothing cancels, so the direct export always runs to its end.
        vz::JobControl quiet;
        const auto direct = Clock::now();
        const auto out = vz::exporting::writeTableExport(
            **db, {sql, dir.filePath(QStringLiteral("direct.csv")), vz::exporting::ExportFileType::Comma, true}, quiet);
        std::printf("  export on an open connection  %.1f ms (%s)\n", msSince(direct),
                    out.kind == vz::exporting::TableExportOutcome::Completed ? "completed" : "failed");
    }
    {
        // In process: the export on an open connection against a bare C-API loop writing the same
        // CSV (texts quoted with their quotes doubled, numbers bare, blocks of 256 KB), turn about.
        const QByteArray select = sql.toUtf8();
        // encodeName turns the path into the local 8-bit form that fopen expects.
        const QByteArray bareOut = QFile::encodeName(dir.filePath(QStringLiteral("bare.csv")));
        const auto bareLoop = [&]() -> double {
            const auto start = Clock::now();
            sqlite3_stmt* st = nullptr;
            // The statement is prepared inside the timed lambda, so preparation counts here just
            // as it does in the export.
            if (sqlite3_prepare_v2((*db)->handle(), select.constData(), static_cast<int>(select.size()), &st,
                                   nullptr) != SQLITE_OK)
                return -1.0;
            std::FILE* out = std::fopen(bareOut.constData(), "wb");
            if (!out) {
                sqlite3_finalize(st);
                return -1.0;
            }
            std::string block;
            // Reserving 256 KB plus 4 KB of slack means a row appended just below the flush
            // threshold rarely forces a reallocation.
            block.reserve(256 * 1024 + 4096);
            const int n = sqlite3_column_count(st);
            // The header quotes each column name and separates the names with commas, giving for
            // example "A","B".
            for (int i = 0; i < n; ++i) {
                block += i ? ",\"" : "\"";
                block += sqlite3_column_name(st, i);
                block += '"';
            }
            block += "\r\n";
            // 32 bytes hold any int64 (at most 20 characters) and the shortest round-trip form of
            // a double.
            char number[32];
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    if (i)
                        block += ',';
                    // Dispatches on each value's stored type. Integers and floats are written
                    // bare, NULL as an empty field, and anything else as quoted text with quotes
                    // doubled, so a"b becomes "a""b".
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER:
                        block.append(number, std::to_chars(number, number + sizeof number,
                                                           sqlite3_column_int64(st, i)).ptr);
                        break;
                    case SQLITE_FLOAT:
                        block.append(number, std::to_chars(number, number + sizeof number,
                                                           sqlite3_column_double(st, i)).ptr);
                        break;
                    case SQLITE_NULL:
                        break;
                    default: {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                        const int size = sqlite3_column_bytes(st, i);
                        block += '"';
                        for (int k = 0; k < size; ++k) {
                            if (text[k] == '"')
                                block += '"';
                            block += text[k];
                        }
                        block += '"';
                    }
                    }
                }
                block += "\r\n";
                // The block is written once it reaches 256 KB, so each write is between 256 KB and
                // 256 KB plus one row.
                if (block.size() >= 256 * 1024) {
                    std::fwrite(block.data(), 1, block.size(), out);
                    block.clear();
                }
            }
            // Writes the last partial block, which may be empty.
            std::fwrite(block.data(), 1, block.size(), out);
            sqlite3_finalize(st);
            // fclose is checked because buffered data is only flushed there, and a failed flush
            // makes the run count as failed.
            return std::fclose(out) == 0 ? msSince(start) : -1.0;
        };
        const QString oursOut = dir.filePath(QStringLiteral("ours.csv"));
        const auto oursDirect = [&]() -> double {
            vz::JobControl quiet;
            const auto start = Clock::now();
            const auto out = vz::exporting::writeTableExport(
                **db, {sql, oursOut, vz::exporting::ExportFileType::Comma, true}, quiet);
            return out.kind == vz::exporting::TableExportOutcome::Completed ? msSince(start) : -1.0;
        };
        // One warm-up run of each is discarded, so the first timed turn does not pay for a cold
        // cache.
        bareLoop();
        oursDirect();
        constexpr int kTurns = 9;
        std::vector<double> bare, ours, ratios;
        for (int turn = 0; turn < kTurns; ++turn) {
            // Even turns run the export first and odd turns the loop first, so neither side always
            // gains from pages the other just read.
            if (turn % 2 == 0) {
                ours.push_back(oursDirect());
                bare.push_back(bareLoop());
            } else {
                bare.push_back(bareLoop());
                ours.push_back(oursDirect());
            }
            // Each ratio pairs two runs taken close together in time. For example, 120 ms against
            // 100 ms gives 1.20.
            ratios.push_back(ours.back() / bare.back());
        }
        // Returns the smallest and largest of a sorted copy, printed as the range.
        const auto lohi = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return std::pair{v.front(), v.back()};
        };
        const auto [bl, bh] = lohi(bare);
        const auto [ol, oh] = lohi(ours);
        const auto [rl, rh] = lohi(ratios);
        std::printf("export ZipPro in process, median [range] of %d turns:\n", kTurns);
        std::printf("  bare C-API loop writing the CSV (baseline)  %8.1f ms [%.1f..%.1f]  %9lld bytes\n", median(bare),
                    bl, bh, static_cast<long long>(QFileInfo(QFile::decodeName(bareOut)).size()));
        std::printf("  writeTableExport, open connection           %8.1f ms [%.1f..%.1f]  %9lld bytes\n", median(ours),
                    ol, oh, static_cast<long long>(QFileInfo(oursOut).size()));
        std::printf("  ratio export / bare loop %.2f [%.2f..%.2f] (target within 1.2)\n", median(ratios), rl, rh);
    }
    // Each round runs the shell, the comma export and the fixed-length export in that order, so
    // the three take turns on the same cache.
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
    // A negative time anywhere means some run failed, and then no figures are printed.
    if (std::min({*std::min_element(shell.begin(), shell.end()), *std::min_element(csv.begin(), csv.end()),
                  *std::min_element(fixed.begin(), fixed.end())}) < 0) {
        std::printf("export: a run failed (is sqlite3 installed?)\n");
        return;
    }
    // The shell's median is the denominator of both export ratios.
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

// Registers the case under the name export.
VZ_BENCH(export, benchExport)
