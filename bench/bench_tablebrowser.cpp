/*
 * Measures the table browser's grid on ZipPro for memory and time to first paint, with each
 * measurement run in a child process. With VZ_BENCH_TABLE_CHILD unset, benchTableBrowser starts
 * the program again through runOnce, once per kind and round. Each child sees the variable, and
 * runChild opens the master through a DatabaseSource and warms the widgets. It then records
 * resident size, builds a QTableView over LazyModel or a RecordSetGrid, waits for FirstPaint, and
 * prints one "result" line. runOnce parses that line into Figures, and the parent prints medians
 * and ranges for the three kinds.
 */
#include "Bench.h"

#include "core/common/MessageSink.h"
#include "core/data/Connections.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"
#include "core/data/FinderQuery.h"
#include "gui/data/RecordSetGrid.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

// The table browser's grid on the whole of ZipPro: memory taken by opening it (resident size
// after the first paint less before) and the time to its first paint with rows, against a lazy
// model of the kind a SQL table model is (the rows fetched 255 at a time as the view asks, through
// the bare C API, on the thread that shows them). Each measurement runs in a process of its own,
// so no run inherits the heap another left; the kinds take turns.
namespace {

// When this variable is set, benchTableBrowser runs as a child and measures the kind named in its
// value.
constexpr const char* kChildVariable = "VZ_BENCH_TABLE_CHILD";
const QString kTable = QStringLiteral("ZipPro");

/// Lets events run until done() holds or ms pass.
template <typename Done>
bool waitFor(Done done, int ms)
{
    // Runs events in slices of at most 5 ms. It returns true as soon as done() holds, at once if
    // it already does, and false once more than ms milliseconds pass without it.
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The first two fields of /proc/self/statm are total and resident pages. Resident pages are scaled
// to KB by the page size, so 5000 pages of 4096 bytes give 20000 KB. If the file cannot be read,
// both stay 0.
long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/// Rows fetched in blocks as the view asks, cached as they come, no count up front: how a SQL
/// query model reads a table.
class LazyModel : public QAbstractTableModel
{
public:
    // If preparation fails, m_st stays null, so the model has no columns and fetchMore returns at
    // once. The first block is fetched here, so the view has rows as soon as setModel runs.
    LazyModel(sqlite3* db, const QByteArray& sql)
    {
        sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &m_st, nullptr);
        m_columns = m_st ? sqlite3_column_count(m_st) : 0;
        for (int c = 0; c < m_columns; ++c)
            m_names << QString::fromUtf8(sqlite3_column_name(m_st, c));
        fetchMore({});
    }
    // The statement is finalized with the model. sqlite3_finalize accepts a null statement.
    ~LazyModel() override { sqlite3_finalize(m_st); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // index.row() is within m_rows, because rowCount reports only the rows fetched so far.
        return m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())].toString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Horizontal headers take the statement's column names. Vertical headers number the rows
        // from 1.
        return orientation == Qt::Horizontal ? QVariant(m_names.value(section)) : QVariant(section + 1);
    }
    // Returns false once m_done is set, so the view stops asking for more blocks.
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && !m_done; }
    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid() || m_done || !m_st)
            return;
        std::vector<std::vector<QVariant>> block;
        // Fetches up to 255 rows per call. Any step result other than SQLITE_ROW, including an
        // error, sets m_done and ends fetching for good.
        for (int i = 0; i < 255; ++i) {
            if (sqlite3_step(m_st) != SQLITE_ROW) {
                m_done = true;
                break;
            }
            std::vector<QVariant> row;
            row.reserve(static_cast<std::size_t>(m_columns));
            for (int c = 0; c < m_columns; ++c) {
                // Each value keeps SQLite's storage type: integer, double or null. Every other
                // type takes the default branch as UTF-8 text with an explicit byte count.
                switch (sqlite3_column_type(m_st, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(sqlite3_column_int64(m_st, c));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(m_st, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                default:
                    row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, c)),
                                                       sqlite3_column_bytes(m_st, c)));
                }
            }
            block.push_back(std::move(row));
        }
        // A call that found no rows inserts nothing, which avoids an inverted range of first to
        // first minus 1.
        if (block.empty())
            return;
        const int first = static_cast<int>(m_rows.size());
        // For example, with 510 rows held and 255 new ones, this announces rows 510 to 764.
        beginInsertRows({}, first, first + static_cast<int>(block.size()) - 1);
        for (auto& row : block)
            m_rows.push_back(std::move(row));
        endInsertRows();
    }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_columns = 0;
    QStringList m_names;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_done = false;
};

class QuietSink : public vz::MessageSink
{
public:
    int messageBox(const QString& text, const QString&, int) override
    {
        std::printf("  message: %s\n", qPrintable(text));
        // Returns Ok at once after printing, so no dialog can hold up the child's measurement.
        return vz::msganswer::Ok;
    }
};

/// Notes the end of the first paint of a viewport that shows rows.
class FirstPaint : public QObject
{
public:
    // The filter is on the viewport, because the viewport, not the view, receives the paint events
    // for the rows.
    FirstPaint(QTableView* view, QElapsedTimer& clock) : m_view(view), m_clock(clock)
    {
        view->viewport()->installEventFilter(this);
    }
    // Stays -1 until the first qualifying paint has finished. waitFor polls it.
    qint64 paintedNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts to a single paint: the first one that arrives while the model already has at
        // least one row. m_seen stops later paints from posting again before the timer fires.
        if (event->type() == QEvent::Paint && paintedNs < 0 && !m_seen && m_view->model() &&
            m_view->model()->rowCount() > 0) {
            m_seen = true;
            // Posted now, run once this paint has ended.
            QTimer::singleShot(0, this, [this] { paintedNs = m_clock.nsecsElapsed(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_view;
    QElapsedTimer& m_clock;
    bool m_seen = false;
};

/// One measurement in this process: "lazy", "windowed" (the browser) or "whole" (every row read
/// at open, as the browser did before). Prints "result KB MS ROWS".
void runChild(const QString& kind)
{
    const QString path = benchLocations().defaultDataFolder + QStringLiteral("vellZipMaster.db");
    // The account the program logs in with on the default data.
    const vz::data::DatabaseSource source{path, vz::data::kMasterWorkgroup, QStringLiteral("zevaZiri"),
                                          QStringLiteral("R#p2Lx9@Qw")};
    auto db = source.open();
    if (!db) {
        std::printf("result failed %s\n", qPrintable(db.error().description));
        return;
    }
    // Builds the same browser SQL string for every kind, so the lazy model and the grid read the
    // same query.
    const QString sql = vz::data::browserSql(kTable, QString());
    QuietSink sink;
    // The widgets' first-use costs (styles, fonts, icons) are paid before the figure is taken,
    // alike for every kind, as the program has paid them by the time a browser opens.
    {
        QTableView warmView;
        warmView.resize(760, 460);
        warmView.show();
        vz::gui::RecordSetGrid warmGrid(sink);
        warmGrid.resize(760, 460);
        warmGrid.show();
        QCoreApplication::processEvents();
    }
    // With VZ_BENCH_STAGES set, it times opening a separate connection plus queryWindowed three
    // times and prints "stages" lines. runOnce ignores these because they do not start with
    // "result".
    if (qEnvironmentVariableIsSet("VZ_BENCH_STAGES")) {
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            auto own = source.open();
            const double opened = t.nsecsElapsed() / 1e6;
            auto rs = (*own)->queryWindowed(sql, *db);
            const double counted = t.nsecsElapsed() / 1e6 - opened;
            std::printf("stages: job's connection %.2f ms, count + first window %.2f ms\n", opened, counted);
        }
    }
    // The before value is taken after the warm-up and the optional stages, so neither is counted
    // in the memory figure.
    const long before = residentKb();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QWidget> window;
    QTableView* view = nullptr;
    std::unique_ptr<LazyModel> lazy;
    // "lazy" gets a plain QTableView over LazyModel on the same connection's handle. The other
    // kinds get a RecordSetGrid, and only "windowed" also receives the job source.
    if (kind == u"lazy") {
        auto* table = new QTableView;
        window.reset(table);
        lazy = std::make_unique<LazyModel>((*db)->handle(), sql.toUtf8());
        table->setModel(lazy.get());
        view = table;
    } else {
        auto* grid = new vz::gui::RecordSetGrid(sink);
        window.reset(grid);
        grid->setConnection(*db);
        if (kind == u"windowed")
            grid->setJobSource(source);
        grid->baseSql = sql;
        view = grid->grid();
    }
    // FirstPaint is installed before show(), so it cannot miss the first paint.
    FirstPaint painted(view, clock);
    window->resize(760, 460);
    window->show();
    qint64 shownNs = clock.nsecsElapsed();
    qint64 rowsNs = -1;
    // The qobject_cast yields null for the lazy kind's QTableView, so rowsNs stays -1 there.
    if (auto* grid = qobject_cast<vz::gui::RecordSetGrid*>(window.get())) {
        QObject::connect(grid, &vz::gui::RecordSetGrid::queryFinished, grid, [&] { rowsNs = clock.nsecsElapsed(); });
        grid->runQuery();
    }
    // Waits up to 30 s. Without a paint, the child prints a failure line and exits without a
    // figure.
    if (!waitFor([&] { return painted.paintedNs >= 0; }, 30000)) {
        std::printf("result failed no paint\n");
        return;
    }
    const double ms = static_cast<double>(painted.paintedNs) / 1e6;
    // Lets events queued by the paint run before after is read, so their allocations are counted.
    QCoreApplication::processEvents();
    const long after = residentKb();
    // Prints "result KB MS ROWS". For the lazy model, ROWS is the number of rows fetched so far,
    // not the table's size.
    std::printf("result %ld %.3f %d\n", after - before, ms, view->model()->rowCount());
    if (qEnvironmentVariableIsSet("VZ_BENCH_STAGES"))
        std::printf("stages: shown %.2f ms, rows in the grid %.2f ms\n", shownNs / 1e6, rowsNs / 1e6);
}

// Holds one kind's samples across processes: resident growth in MB, first paint in ms, and the row
// count from the last run.
struct Figures
{
    std::vector<double> mb;
    std::vector<double> ms;
    int rows = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Formats the sorted extremes as "lo..hi" with the given number of decimals. An empty vector gives
// an empty string.
QString range(std::vector<double> v, int decimals)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? QString() : QString::number(v.front(), 'f', decimals) + ".." + QString::number(v.back(), 'f', decimals);
}

// Starts this program again with the argument table_browser and the child variable set to kind,
// allowing 60 s. The first output line with four space-separated fields that begins with "result"
// supplies KB converted to MB, so 20480 becomes 20.00, plus ms and rows. If no line matches, all
// output is printed on one line and the run fails.
bool runOnce(const QString& kind, Figures& into)
{
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), kind);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("table_browser")});
    if (!child.waitForFinished(60000))
        return false;
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() == 4 && f[0] == u"result") {
            into.mb.push_back(f[1].toDouble() / 1024.0);
            into.ms.push_back(f[2].toDouble());
            into.rows = f[3].toInt();
            return true;
        }
    }
    std::printf("  %s: %s\n", qPrintable(kind), qPrintable(lines.join(QLatin1Char(' '))));
    return false;
}

void benchTableBrowser()
{
    const QString kind = qEnvironmentVariable(kChildVariable);
    // In a child, it measures once and returns, so the parent's loop below never nests.
    if (!kind.isEmpty()) {
        runChild(kind);
        return;
    }
    constexpr int kRounds = 7;
    Figures lazy;
    Figures windowed;
    Figures whole;
    // The order within each round is fixed: lazy, windowed, whole. The first failed run ends the
    // benchmark without printing any figures.
    for (int round = 0; round < kRounds; ++round) {
        if (!runOnce(QStringLiteral("lazy"), lazy) || !runOnce(QStringLiteral("windowed"), windowed) ||
            !runOnce(QStringLiteral("whole"), whole)) {
            std::printf("table browser: a run failed\n");
            return;
        }
    }
    const auto line = [&](const char* label, const Figures& f) {
        std::printf("  %-44s +%6.2f MB [%s]  first paint %7.2f ms [%s]  %d rows shown\n", label, median(f.mb),
                    qPrintable(range(f.mb, 2)), median(f.ms), qPrintable(range(f.ms, 2)), f.rows);
    };
    std::printf("table browser on %s (resident size after the first paint less before; median [range] of %d "
                "processes each)\n",
                qPrintable(kTable), kRounds);
    line("lazy SQL model, 255-row fetches (baseline)", lazy);
    line("browser grid, windowed (count + first window)", windowed);
    line("browser grid, every row read at open", whole);
    // The printout compares medians: the MB difference is windowed's median less lazy's, and the
    // ratio is the two medians of first-paint time.
    std::printf("  windowed - baseline: %+.2f MB (target within +5)   first paint %.2f ms (target within 20)  "
                "ratio %.2f\n",
                median(windowed.mb) - median(lazy.mb), median(windowed.ms), median(windowed.ms) / median(lazy.ms));
}

} // namespace

VZ_BENCH(table_browser, benchTableBrowser)
