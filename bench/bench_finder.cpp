/*
 * Benchmarks the finder and the table browser on the default master database. benchFinderSearches
 * times each search through building the finder SQL, running it, loading a RecordSetModel and
 * reading the first screen of cells, and prints the median and the slowest run. benchBrowserOpen
 * times opening ZipPro as the browser does in stages: the query alone, the query plus the model,
 * and a real RecordSetGrid that is opened, painted and scrolled. It prints the medians of five
 * runs.
 */
#include "core/common/MessageSink.h"
#include "Bench.h"

#include "core/app/AppFolder.h"
#include "core/data/Database.h"
#include "core/data/FinderQuery.h"
#include "core/data/RecordSetModel.h"
#include "gui/data/RecordSetGrid.h"

#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Reads the cells a grid would paint on its first screen, as a view asks the model for them.
qsizetype touchFirstScreen(const vz::data::RecordSetModel& model)
{
    // Returns the number of characters read, so the formatted cells are used and their reads
    // count.
    qsizetype chars = 0;
    // Reads at most the first 30 rows, or fewer when the result is smaller.
    const int rows = std::min(model.rowCount(), 30);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    }
    return chars;
}

// One finder case. Each case fills exactly one of zip, city or county and leaves the others empty.
struct Search
{
    const char* label;
    QString zip;
    QString city;
    QString county;
};

/// Times the finder's searches on the default master database: building the SQL text, running
/// it, filling the grid model and formatting the first screen of cells. Prints the median and
/// the slowest of the runs per search, in microseconds.
void benchFinderSearches(vz::data::Database& db)
{
    const std::vector<Search> searches{
        {"zip prefix 895", QStringLiteral("895"), {}, {}},
        {"zip prefix 9", QStringLiteral("9"), {}, {}},
        {"city reno", {}, QStringLiteral("reno"), {}},
        {"city reno, nv", {}, QStringLiteral("reno, nv"), {}},
        {"city los angeles, ca", {}, QStringLiteral("los angeles, ca"), {}},
        {"county washoe", {}, {}, QStringLiteral("washoe")},
        {"county los angeles, ca", {}, {}, QStringLiteral("los angeles, ca")},
    };
    // 200 runs per search keep the median steady for searches that take only microseconds.
    constexpr int kRuns = 200;
    for (const Search& s : searches) {
        std::vector<double> times;
        int rows = 0;
        qsizetype sink = 0;
        for (int i = 0; i < kRuns; ++i) {
            // The timed span starts before the SQL is built, so query construction is part of each
            // figure.
            const auto start = Clock::now();
            const vz::data::FinderQuery q = vz::data::buildFinderQuery(s.zip, s.city, s.county);
            auto rs = db.query(q.sql());
            // An error stops every remaining search, not just the current one.
            if (!rs) {
                std::printf("finder %s: %s\n", s.label, qPrintable(rs.error().description));
                return;
            }
            vz::data::RecordSetModel model;
            model.setRecordSet(std::move(*rs));
            // The accumulated characters are printed as the per-run average, so the reads cannot
            // be discarded as unused.
            sink += touchFirstScreen(model);
            times.push_back(microseconds(Clock::now() - start));
            // The row count comes from the last run. Every run executes the same SQL.
            rows = model.rowCount();
        }
        std::sort(times.begin(), times.end());
        std::printf("finder %-24s %6d rows  median %8.1f us  max %8.1f us  (%lld chars)\n", s.label, rows,
                    times[times.size() / 2], times.back(), static_cast<long long>(sink / kRuns));
    }
}

/// Times opening the whole ZipPro table as the table browser does: the query alone, the query
/// with the model, and the browser's grid widget (query, model, column widths from a sample),
/// then scrolling that grid to the end and painting it.
void benchBrowserOpen(const vz::data::DatabasePtr& db)
{
    // The empty second argument gives the browser SQL for the whole table.
    const QString sql = vz::data::browserSql(QStringLiteral("ZipPro"), QString());
    constexpr int kRuns = 5;
    std::vector<double> query;
    std::vector<double> model;
    std::vector<double> grid;
    std::vector<double> scroll;
    int rows = 0;
    int columns = 0;
    for (int i = 0; i < kRuns; ++i) {
        auto start = Clock::now();
        auto rs = db->query(sql);
        query.push_back(microseconds(Clock::now() - start));
        if (!rs) {
            std::printf("browser: %s\n", qPrintable(rs.error().description));
            return;
        }

        // The query runs again so that the query+model figure includes its own query and not the
        // result timed above.
        start = Clock::now();
        auto rs2 = db->query(sql);
        vz::data::RecordSetModel m;
        m.setRecordSet(std::move(*rs2));
        touchFirstScreen(m);
        model.push_back(microseconds(Clock::now() - start));

        // Answers Ok to every message box, so no dialog can block the run.
        struct : vz::MessageSink {
            int messageBox(const QString&, const QString&, int) override { return vz::msganswer::Ok; }
        } silent;
        vz::gui::RecordSetGrid widget(silent);
        widget.resize(900, 600);
        // The connection is set before the clock starts, so only opening and painting are timed.
        widget.setConnection(db);
        start = Clock::now();
        if (auto ok = widget.open(sql); !ok) {
            std::printf("browser: %s\n", qPrintable(ok.error().description));
            return;
        }
        // grab renders the widget, which forces the paint into the timed span.
        widget.grab();
        grid.push_back(microseconds(Clock::now() - start));
        rows = widget.rowCount();
        columns = widget.model()->columnCount();

        start = Clock::now();
        // Jumps to the end and then to the middle, grabbing after each jump. Halving the span
        // gives the average cost of one scroll and paint.
        widget.grid()->verticalScrollBar()->setValue(widget.grid()->verticalScrollBar()->maximum());
        widget.grab();
        widget.grid()->verticalScrollBar()->setValue(widget.grid()->verticalScrollBar()->maximum() / 2);
        widget.grab();
        scroll.push_back(microseconds(Clock::now() - start) / 2);
    }
    // Sorts in place and converts the median from microseconds to milliseconds.
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2] / 1000.0;
    };
    std::printf("browser ZipPro %d rows x %d columns: query %.1f ms, query+model %.1f ms, "
                "grid open+paint %.1f ms, scroll+paint %.2f ms (medians of %d)\n",
                rows, columns, median(query), median(model), median(grid), median(scroll), kRuns);
}

void benchFinder()
{
    const QString path = benchLocations().defaultDataFolder + QStringLiteral("vellZipMaster.db");
    auto db = vz::data::Database::open(path, vz::data::Database::Mode::ReadOnly);
    if (!db) {
        std::printf("finder: cannot open %s: %s\n", qPrintable(path), qPrintable(db.error().description));
        return;
    }
    // The searches run before the browser open, so the browser figures start with the cache
    // already warmed by the searches.
    benchFinderSearches(**db);
    benchBrowserOpen(*db);
}

} // namespace

// Registers the case under the name finder.
VZ_BENCH(finder, benchFinder)
