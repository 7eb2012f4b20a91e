/*
 * Times the reports engine in three benchmarks registered with VZ_BENCH. The first is a template
 * report for one ZIP, compared with a floor built from the same join through a bare SQLite
 * statement, a template read and a file write. The second is the standard state report, built
 * directly on an open connection and also through a job on a worker that has its own connection.
 * The third is keyword filling of a dense generated template, done in one pass and also keyword by
 * keyword. The two database benchmarks open the default master read-only through openMaster. In
 * every comparison the two kinds swap order each round, and medians and ranges are printed with
 * printf.
 */
#include "Bench.h"

#include "core/app/AppFolder.h"
#include "core/common/Job.h"
#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/data/Connections.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"
#include "core/data/RecordSet.h"
#include "core/reports/ReportBuilder.h"
#include "core/reports/ReportGenerator.h"
#include "gui/reports/ReportPagePainter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Prints each message instead of showing it and returns Cancel at once, so no report step waits on
// a user during a timed run.
class QuietSink : public vz::MessageSink
{
public:
    int messageBox(const QString& text, const QString&, int) override
    {
        std::printf("  message: %s\n", qPrintable(text));
        return vz::msganswer::Cancel;
    }
};

using Clock = std::chrono::steady_clock;

// Returns the elapsed time as a double in milliseconds, so sub-millisecond runs keep their
// fraction.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Opens vellZipMaster.db from the default data folder read-only. On failure it prints the error
// and returns null, and each caller then skips its benchmark.
vz::data::DatabasePtr openMaster()
{
    auto db =
        vz::data::Database::open(benchLocations().defaultDataFolder + "vellZipMaster.db", vz::data::Database::Mode::ReadOnly);
    if (!db) {
        std::printf("  cannot open the default master database: %s\n", qPrintable(db.error().description));
        return nullptr;
    }
    return *db;
}

// Takes its argument by value, so sorting leaves the caller's vector as it was. For even sizes it
// returns the upper middle element, not an average: four values give index 2. An empty vector
// gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// GenerateReport for details.htm and ZIP 89101, file written and removed each time.
void benchTemplateReport()
{
    auto db = openMaster();
    if (!db)
        return;
    // planReport and GenerateReport below both need the catalog, so if it cannot be built the
    // benchmark returns without printing.
    auto catalog = vz::data::ColumnCatalog::build(*db);
    if (!catalog)
        return;
    // The temporary directory serves as the request's application folder, with the templates and
    // Reports subfolders the request uses. It is removed with everything in it when dir goes out
    // of scope.
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    QDir().mkpath(home + "templates");
    QDir().mkpath(home + "Reports");
    QFile::copy(benchLocations().resourceFolder + "templates/details.htm", home + "templates/details.htm");

    QuietSink sink;
    vz::reports::ReportRequest request;
    request.zip = "89101";
    request.templateName = "details.htm";
    request.appFolder = home;

    // The floor: the same join through the bare C API (prepared once, every column read as
    // text), the template read and a file of its size written and removed.
    vz::reports::ReportOutcome planned;
    // planReport yields the SQL the template needs, and the floor prepares that same query text,
    // so both sides run the identical join.
    const auto plan = vz::reports::planReport(vz::reports::readTemplate(home + "templates/details.htm"), request,
                                              *catalog, sink, planned);
    if (!plan)
        return;
    const QByteArray joinSql = plan->query.toUtf8();
    sqlite3_stmt* join = nullptr;
    // The statement is prepared once, outside every timed loop. floorReport only steps and resets
    // it, so preparation is not in the baseline.
    if (sqlite3_prepare_v2(db->handle(), joinSql.constData(), static_cast<int>(joinSql.size()), &join, nullptr) !=
        SQLITE_OK) {
        std::printf("  the join does not prepare: %s\n", sqlite3_errmsg(db->handle()));
        return;
    }
    const QByteArray templatePath = QFile::encodeName(home + "templates/details.htm");
    const QByteArray floorOut = QFile::encodeName(home + "Reports/floor.tmp");
    // Reads the whole template in 64 KiB chunks, steps the join once and reads every column as
    // text, then writes the template bytes to floor.tmp and removes it. It returns true only if
    // the files opened, wrote, closed and removed, and at least one column byte was read, so a
    // join with no row counts as a failed run.
    const auto floorReport = [&]() -> bool {
        std::FILE* in = std::fopen(templatePath.constData(), "rb");
        if (!in)
            return false;
        std::string text;
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
            text.append(buf, n);
        std::fclose(in);
        std::size_t values = 0;
        if (sqlite3_step(join) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(join); ++i) {
                sqlite3_column_text(join, i);
                values += static_cast<std::size_t>(sqlite3_column_bytes(join, i));
            }
        }
        // The reset lets the next call step the statement again from its first row.
        sqlite3_reset(join);
        std::FILE* out = std::fopen(floorOut.constData(), "wb");
        if (!out)
            return false;
        const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && values > 0;
        return std::fclose(out) == 0 && std::remove(floorOut.constData()) == 0 && ok;
    };

    // The first run prepares the statement; the figures are for the runs after it.
    auto first = vz::reports::GenerateReport(request, db.get(), *catalog, sink);
    // Each generated file is removed at once, so Reports never accumulates output across the
    // hundreds of runs.
    QFile::remove(first.filePath);
    // This untimed call warms the floor's files and statement, just as the first GenerateReport
    // call warms the engine.
    floorReport();
    constexpr int kRounds = 31;
    constexpr int kRuns = 40;
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<double> ratios;
    // ok starts from the first run and is ANDed by every later run of both kinds, so a single
    // failure marks the whole printout.
    bool ok = first.kind == vz::reports::ReportOutcome::Written;
    const auto runOurs = [&] {
        const auto start = Clock::now();
        for (int i = 0; i < kRuns; ++i) {
            auto out = vz::reports::GenerateReport(request, db.get(), *catalog, sink);
            ok = ok && out.kind == vz::reports::ReportOutcome::Written;
            QFile::remove(out.filePath);
        }
        // Records the mean per run over kRuns calls, giving one value per round.
        ours.push_back(msSince(start) / kRuns);
    };
    const auto runBare = [&] {
        const auto start = Clock::now();
        for (int i = 0; i < kRuns; ++i)
            ok = floorReport() && ok;
        bare.push_back(msSince(start) / kRuns);
    };
    // Turn about, each going first every other round, so neither always meets a cold cache.
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            runOurs();
            runBare();
        } else {
            runBare();
            runOurs();
        }
        // The ratio comes from the pair just measured. For example, 0.30 ms against 0.25 ms gives
        // 1.2.
        ratios.push_back(ours.back() / bare.back());
    }
    // The statement is finalized only after the last floor run, because every floorReport call
    // steps it.
    sqlite3_finalize(join);
    // Where a report's time goes, step by step, as GenerateReport takes them.
    {
        constexpr int kSteps = 400;
        double readMs = 0;
        double planMs = 0;
        double fillMs = 0;
        double fileMs = 0;
        // Each step is timed on its own. Both produceReport calls query and fill, and the second
        // one also writes the file, so the file's own cost is the difference between fillMs and
        // fileMs.
        for (int i = 0; i < kSteps; ++i) {
            auto t = Clock::now();
            const QString text = vz::reports::readTemplate(home + "templates/details.htm");
            readMs += msSince(t);
            t = Clock::now();
            vz::reports::ReportOutcome step;
            const auto p = vz::reports::planReport(text, request, *catalog, sink, step);
            planMs += msSince(t);
            t = Clock::now();
            const vz::JobControl control;
            const auto filled = vz::reports::produceReport(*p, request, db.get(), control, false);
            fillMs += msSince(t);
            t = Clock::now();
            const auto written = vz::reports::produceReport(*p, request, db.get(), control, true);
            fileMs += msSince(t);
            QFile::remove(written.filePath);
        }
        std::printf("  steps: template read %.4f ms, keywords checked %.4f ms, query + fill %.4f ms, "
                    "query + fill + file %.4f ms\n",
                    readMs / kSteps, planMs / kSteps, fillMs / kSteps, fileMs / kSteps);
    }
    // Sorts a copy and returns the smallest and largest values. Each vector here holds kRounds
    // entries, so front and back always exist.
    const auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::pair{v.front(), v.back()};
    };
    const auto [oursLo, oursHi] = range(ours);
    const auto [floorLo, floorHi] = range(bare);
    const auto [ratioLo, ratioHi] = range(ratios);
    // A false ok adds " A RUN FAILED" to the heading, so the figures below it are not taken at
    // face value.
    std::printf("GenerateReport details.htm (89101, file written), median [range] of %d rounds of %d:%s\n", kRounds,
                kRuns, ok ? "" : " A RUN FAILED");
    std::printf("  bare join + template read + file written (baseline)  %.4f ms [%.4f..%.4f]\n", median(bare),
                floorLo, floorHi);
    std::printf("  GenerateReport                                         %.4f ms [%.4f..%.4f]\n", median(ours),
                oursLo, oursHi);
    std::printf("  ratio GenerateReport / baseline %.2f [%.2f..%.2f] (target within 1.5)\n", median(ratios), ratioLo,
                ratioHi);
}

/// The standard report "ZIP Codes by State" over every state: tables read, rows built, pages laid
/// out, and one page drawn. Built directly on an open connection (as the viewer did before) and
/// through a job on a worker with a connection of its own (as it does now), taking turns.
void benchStandardReport()
{
    auto db = openMaster();
    if (!db)
        return;
    // The definition lists the tables the report reads. A load error is printed and ends the
    // benchmark.
    auto def = vz::reports::loadReportDefinition(benchLocations().resourceFolder + "Reports/ZipCodesByState.rpt");
    if (!def) {
        std::printf("  %s\n", qPrintable(def.error().description));
        return;
    }
    // start covers reading, row building and pagination, so total excludes drawing the page.
    const auto start = Clock::now();
    std::vector<vz::data::RecordSet> sets;
    for (const QString& t : def->tables)
        sets.push_back(db->query("Select * From [" + t + "]").value_or(vz::data::RecordSet()));
    const double read = msSince(start);
    vz::reports::ReportTables tables;
    // Pointers into sets are taken only after sets is fully built, because an earlier push_back
    // could reallocate and leave them dangling.
    for (qsizetype i = 0; i < def->tables.size(); ++i)
        tables.emplace_back(def->tables[i], &sets[static_cast<std::size_t>(i)]);
    const auto buildStart = Clock::now();
    auto rows = vz::reports::buildReportRows(*def, tables, std::nullopt);
    const double build = msSince(buildStart);
    if (!rows)
        return;
    const auto pageStart = Clock::now();
    const auto doc = vz::reports::paginate(*def, *rows, vz::reports::linesPerPage(false), QDate::currentDate());
    const double pages = msSince(pageStart);
    const double total = msSince(start);
    const auto drawStart = Clock::now();
    // Only the first page, index 0, is drawn, and its pixel size is printed.
    const QImage page = vz::gui::ReportPagePainter::render(doc, 0);
    const double draw = msSince(drawStart);
    std::printf("ZipCodesByState, all states: %d rows, %zu pages; read %.1f ms, rows %.1f ms, pages %.1f ms, "
                "total %.1f ms; one page drawn %.1f ms (%dx%d)\n",
                doc.rowCount, doc.pages.size(), read, build, pages, total, draw, page.width(), page.height());

    // The account the program logs in with on the default data.
    const vz::data::DatabaseSource database{db->path(), vz::data::kMasterWorkgroup, "zevaZiri", "R#p2Lx9@Qw"};
    const QString name = "ZipCodesByState.rpt";
    // Makes two passes: an empty string covers all states, and a list covers two. The printout
    // shows "all states" when the string's first character is zero.
    for (const char* states : {"", "['CA', 'NV']"}) {
        std::vector<double> direct;
        std::vector<double> viaJob;
        int pageCount = 0;
        bool ok = true;
        // runDirect builds the report on the already open db on this thread. runJob starts a
        // ValueJob whose body passes the DatabaseSource, so the build gets its own connection.
        // wait() blocks until the job ends, so the job's time includes starting it.
        const auto runDirect = [&] {
            const vz::JobControl control;
            const auto t = Clock::now();
            const auto out = vz::reports::buildStandardReport(*def, name, states, *db, QDate::currentDate(), control);
            direct.push_back(msSince(t));
            ok = out.kind == vz::reports::ReportBuildOutcome::Built && ok;
            pageCount = static_cast<int>(out.document.pages.size());
        };
        const auto runJob = [&] {
            vz::ValueJob<vz::reports::ReportBuildOutcome> job;
            const auto t = Clock::now();
            job.start([&](vz::JobControl& control) -> vz::Result<vz::reports::ReportBuildOutcome> {
                return vz::reports::buildStandardReport(*def, name, states, database, QDate::currentDate(), control);
            });
            job.wait();
            viaJob.push_back(msSince(t));
            // job.value() is tested before it is dereferenced, so a job without a value counts as
            // a failure rather than crashing.
            ok = job.value() && job.value()->kind == vz::reports::ReportBuildOutcome::Built && ok;
        };
        runDirect();
        runJob();
        // The first pair only warms both paths; their times are dropped.
        direct.clear();
        viaJob.clear();
        constexpr int kRounds = 5;
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                runDirect();
                runJob();
            } else {
                runJob();
                runDirect();
            }
        }
        // With kRounds of 5, the median is the third-fastest run.
        const double d = median(direct);
        const double j = median(viaJob);
        std::printf("ZipCodesByState built (%s, %d pages), median of %d: direct %.1f ms | job on a worker, own "
                    "connection %.1f ms | job / direct %.2f%s\n",
                    *states ? states : "all states", pageCount, kRounds, d, j, j / d, ok ? "" : " FAILED");
    }
}

/// A template dense with keywords: the one-pass fill against replacing keyword after keyword
/// (how the engine filled before), and the fill's growth from 1 to 4 MB (linear: about 4).
void benchDenseTemplate()
{
    // Repeats the row unit until the text holds at least bytes characters, counted as QString
    // units, so the last unit may overshoot by less than one unit. The reserve avoids regrowth.
    // #NOSUCH# has no entry in values, so both fills meet an unknown keyword.
    const auto denseTemplate = [](int bytes) {
        const QString unit = "<td>#ZIPCODE#</td><td>#CITYNAME#</td><td>#STATE#</td><td>#NOSUCH#</td>\r\n";
        QString text;
        text.reserve(bytes + unit.size());
        while (text.size() < bytes)
            text += unit;
        return text;
    };
    const QHash<QString, QString> values{{"ZIPCODE", "89101"}, {"CITYNAME", "Las Vegas"}, {"STATE", "NV"}};
    // Takes the text by value, finds all keyword spots once, fills them from values in a single
    // call, and returns the output length.
    const auto fillOnePass = [&values](QString text) {
        const auto spots = vz::reports::pairKeywordSpots(text);
        return vz::reports::fillKeywords(text, spots, values).size();
    };
    // Pairs the keywords, then calls replaceKeyword once for each entry in values, which means
    // three passes over the text.
    const auto fillOneByOne = [&values](QString text) {
        vz::reports::pairKeywords(text);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            vz::reports::replaceKeyword(text, it.key(), it.value());
        return text.size();
    };
    const QString oneMb = denseTemplate(1 << 20);
    const QString fourMb = denseTemplate(4 << 20);
    auto t = Clock::now();
    // a and b are output lengths only, so the OUTPUTS DIFFER check catches a difference in size,
    // not in content.
    const auto a = fillOneByOne(oneMb);
    const double oneByOne = msSince(t);
    t = Clock::now();
    const auto b = fillOnePass(oneMb);
    const double onePass = msSince(t);
    t = Clock::now();
    // Only this run's time is kept. The printed 4 MB / 1 MB ratio shows how the one-pass fill
    // grows with input size.
    fillOnePass(fourMb);
    const double onePass4 = msSince(t);
    std::printf("dense template 1 MB: keyword by keyword (before) %.1f ms | one pass %.1f ms | before / now %.1f%s\n",
                oneByOne, onePass, oneByOne / onePass, a == b ? "" : " OUTPUTS DIFFER");
    std::printf("dense template 4 MB one pass %.1f ms | 4 MB / 1 MB %.2f (linear: about 4)\n", onePass4,
                onePass4 / onePass);
}

} // namespace

VZ_BENCH(reports_dense, benchDenseTemplate)
VZ_BENCH(reports_template, benchTemplateReport)
VZ_BENCH(reports_standard, benchStandardReport)
