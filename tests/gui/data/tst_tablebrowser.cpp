/*
 * Drives the table browser child window through the real main window on the default data. The
 * slots check the SQL it builds, its title, the grid contents, the sort menu, key moves, the
 * double-click pick, failed opens and closing during a load. Most slots open their browser through
 * openBrowser, which waits until the first activation has run the query on a job and the rows are
 * in. init clears recorded messages and reports and sets the default ZIP action, and cleanup
 * closes every child window, so each slot starts with no browser. GenerateReport is registered to
 * record each zip and template pair in m_reports, so a pick can be checked without producing a
 * report.
 */
#include "DatabaseLock.h"
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/data/ZipLookup.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"
#include "gui/app/WindowRegistry.h"
#include "gui/app/frmMain.h"
#include "gui/data/RecordSetGrid.h"
#include "gui/data/frmDatabase.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace vz;

// The table browser driven through the real main window on the default data.
class TestTableBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void browsesEveryDataTable_data();
    void browsesEveryDataTable();
    void geographyOfTheCurrentZip();
    void failedOpenLeavesAnEmptyWindow_data();
    void failedOpenLeavesAnEmptyWindow();
    void reactivationDoesNotRequery();
    void rightClickOffersSortOnlyOffTheRows();
    void sortCommandUsesDesc();
    void keysMoveTheRows();
    void wholeTableCountsAndReachesItsLastRow();
    void doubleClickPicksAndCloses_data();
    void doubleClickPicksAndCloses();
    void throughTheDataMenu_data();
    void throughTheDataMenu();
    void closingWhileTheTableLoads();

private:
    // Opens a frmDatabase child for table with where appended and an empty database name, then
    // waits for the load; returns null when the main window opens no browser.
    gui::frmDatabase* openBrowser(const QString& table, const QString& where = {});
    // True once the window names its shown table and the grid has no query running, within 20 s. A
    // failed open also passes, because shownTable is set even then.
    static bool waitForRows(gui::frmDatabase* w);
    static QTableView* grid(gui::frmDatabase* w) { return w->dataGrid()->grid(); }

    TestEnv m_env;
    // One "zip|template" entry for each GenerateReport the browser issues.
    QStringList m_reports;
};

void TestTableBrowser::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.MasterDbOpened && gui::ctx().state.GeographyDbOpened);
    // Gives every run the same window size, so the grid geometry used by the mouse clicks is the
    // same each time.
    gui::mainWindow()->resize(1000, 760);
    gui::registerCommand("GenerateReport", [this](const QVariantMap& args) {
        m_reports << args.value("zip").toString() + "|" + args.value("template").toString();
    });
}

void TestTableBrowser::init()
{
    gui::messages().clearShown();
    m_reports.clear();
    // The double-click slot expects this template in the report it records.
    gui::ctx().state.DefaultZipAction = "details.htm";
}

void TestTableBrowser::cleanup()
{
    gui::CloseAllChildren();
    // Lets the events queued by the closing windows run before the next slot starts.
    QCoreApplication::processEvents();
}

gui::frmDatabase* TestTableBrowser::openBrowser(const QString& table, const QString& where)
{
    auto* w = qobject_cast<gui::frmDatabase*>(gui::mainWindow()->openChild(
        "frmDatabase", {{"frmDbTableName", table}, {"frmWhereClause", where}, {"frmDbName", QString()}}));
    // The table loads on the first activation, which is queued behind the opening's events, and
    // is read on a job.
    if (w)
        waitForRows(w);
    return w;
}

bool TestTableBrowser::waitForRows(gui::frmDatabase* w)
{
    return QTest::qWaitFor([w] { return !w->shownTable().isEmpty() && !w->dataGrid()->queryRunning(); }, 20000);
}

void TestTableBrowser::browsesEveryDataTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("firstColumn");
    QTest::addColumn<bool>("hasRows");
    // The default data has no source for the household tables; they open empty.
    QTest::newRow("ZipPro") << "ZipPro" << "ZipCode" << true;
    QTest::newRow("ZipDemographic") << "ZipDemographic" << "ZipCode" << true;
    QTest::newRow("Population and Age") << "Population and Age" << "ZipCode" << true;
    QTest::newRow("ZipHousehold") << "ZipHousehold" << "ZipCode" << false;
    QTest::newRow("Household Income") << "Household Income" << "ZipCode" << false;
    QTest::newRow("Household and Housing") << "Household and Housing" << "ZipCode" << false;
}

void TestTableBrowser::browsesEveryDataTable()
{
    QFETCH(QString, table);
    gui::frmDatabase* w = openBrowser(table);
    QVERIFY(w);
    // Checks the grid's model against Qt's item model rules for as long as this slot runs, and
    // reports failures through QtTest.
    QAbstractItemModelTester tester(grid(w)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The base text is "select * from [table] " with the where clause appended, here empty, which
    // leaves the trailing space.
    QCOMPARE(w->querySql(), "select * from [" + table + "] ");
    QCOMPARE(w->windowTitle(), "vellZip Manager - " + table);
    QFETCH(bool, hasRows);
    // A filled table is taken to mean more than 1000 rows; the household tables must stay at or
    // below that.
    QCOMPARE(grid(w)->model()->rowCount() > 1000, hasRows);
    // QTEST compares with the firstColumn value of the current data row.
    QTEST(grid(w)->model()->headerData(0, Qt::Horizontal).toString(), "firstColumn");
    if (hasRows)
        QVERIFY(!grid(w)->model()->index(0, 0).data().toString().isEmpty());
    QVERIFY(gui::messages().shown().isEmpty());
}

void TestTableBrowser::geographyOfTheCurrentZip()
{
    gui::SetCurrentZip("89501");
    // SqlQuote turns 89501 into '89501'. The where clause starts with a space after the base's
    // trailing one, which gives the two spaces before "where" below.
    const QString where = " where ZipCode = " + data::SqlQuote(gui::ctx().state.CurrentZip);
    gui::frmDatabase* w = openBrowser("ShapeQry", where);
    QVERIFY(w);
    QCOMPARE(w->querySql(), QStringLiteral("select * from [ShapeQry]  where ZipCode = '89501'"));
    QVERIFY(gui::messages().shown().isEmpty());
    // The geography database's own columns, not a master table's.
    QCOMPARE(grid(w)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Area"));
    // Every row shown belongs to the current code.
    for (int r = 0; r < grid(w)->model()->rowCount(); ++r)
        QCOMPARE(grid(w)->model()->index(r, 0).data().toString(), QStringLiteral("89501"));
}

void TestTableBrowser::failedOpenLeavesAnEmptyWindow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("withoutGeography");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("missing geography database")
        << "ShapeQry" << " where ZipCode = '89501'" << true << "Database Error 3709\r\nThe connection cannot be used";
    QTest::newRow("no such table") << "NoSuchTable" << "" << false << "Database Error -1\r\nno such table";
    QTest::newRow("broken where clause") << "ZipPro" << " where ZipCode = '" << false << "Database Error -1\r\n";
}

void TestTableBrowser::failedOpenLeavesAnEmptyWindow()
{
    QFETCH(QString, table);
    QFETCH(QString, where);
    QFETCH(bool, withoutGeography);
    QFETCH(QString, messageStart);

    // Keeps the geography connection so it can be put back right after the open, whatever the data
    // row.
    const data::DatabasePtr shapeDb = gui::ctx().connections.ShapeDB;
    if (withoutGeography)
        gui::ctx().connections.ShapeDB.reset();
    QPointer<gui::frmDatabase> w = openBrowser(table, where);
    // Restored before any check, so a failing check cannot leave later slots without the geography
    // database.
    gui::ctx().connections.ShapeDB = shapeDb;
    QVERIFY(w);
    QCOMPARE(gui::messages().shown().size(), 1);
    QVERIFY2(gui::messages().shown().at(0).text.startsWith(messageStart),
             qPrintable(gui::messages().shown().at(0).text));
    QCOMPARE(grid(w)->model()->rowCount(), 0);
    // The title keeps no table name after a failed open, yet shownTable still names the table.
    QCOMPARE(w->windowTitle(), QStringLiteral("vellZip Manager"));
    QCOMPARE(w->shownTable(), table);

    // The window stays and does not try again.
    QVERIFY(gui::mainWindow()->findChildWindow("frmDatabase") == w);
    // Another activation round must not retry the open; the message count staying at one shows
    // that it does not.
    gui::mainWindow()->mdiArea()->activatePreviousSubWindow();
    QCoreApplication::processEvents();
    QCOMPARE(gui::messages().shown().size(), 1);
}

void TestTableBrowser::reactivationDoesNotRequery()
{
    gui::frmDatabase* first = openBrowser("ZipPro");
    // Counts model resets on the first grid from this point on; a reload of its rows would show
    // here as a reset.
    QSignalSpy resets(grid(first)->model(), &QAbstractItemModel::modelReset);
    gui::frmDatabase* second = openBrowser("Household Income");
    QVERIFY(first && second);
    QCOMPARE(gui::mainWindow()->activeChild(), second);
    gui::mainWindow()->mdiArea()->activatePreviousSubWindow();
    QCoreApplication::processEvents();
    QCOMPARE(gui::mainWindow()->activeChild(), first);
    gui::mainWindow()->mdiArea()->activateNextSubWindow();
    gui::mainWindow()->mdiArea()->activatePreviousSubWindow();
    QCoreApplication::processEvents();
    QVERIFY(resets.isEmpty());
    QCOMPARE(first->windowTitle(), QStringLiteral("vellZip Manager - ZipPro"));
}

void TestTableBrowser::rightClickOffersSortOnlyOffTheRows()
{
    // The filter gives 2 to 7 rows, which leaves empty grid space below the last row for the final
    // click.
    gui::frmDatabase* w = openBrowser("ZipPro", " where State = 'DE' and ZipCode < '19705'");
    QVERIFY(w);
    QTableView* g = grid(w);
    const int rows = g->model()->rowCount();
    QVERIFY(rows > 1 && rows < 8);

    bool shown = false;
    QStringList offered;
    QString choice;
    // Arms a zero timer that runs once the popup is open. It records the item names, triggers the
    // item named by choice if there is one, and closes the menu. When no popup is active it does
    // nothing, and shown stays false.
    auto answer = [&] {
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            offered.clear();
            for (QAction* a : menu->actions())
                offered << a->objectName();
            if (QAction* a = menu->findChild<QAction*>(choice))
                a->trigger();
            menu->close();
        });
    };

    // On a data row: no menu, and the row stays as it was.
    answer();
    // Column 1 of the last row, the spot for a right click on a data row.
    const QRect lastRow = g->visualRect(g->model()->index(rows - 1, 1));
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, lastRow.center());
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    // A right click does not move the current row, which is still 0.
    QCOMPARE(g->currentIndex().row(), 0);

    // On a column header: the two sort items, sorting by that column.
    choice = "mnuPop1SortDesc";
    answer();
    QHeaderView* header = g->horizontalHeader();
    // The sorted SQL below shows that column 1 is CityName.
    const int cityColumn = 1;
    QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                      QPoint(header->sectionViewportPosition(cityColumn) + 5, header->height() / 2));
    QVERIFY(shown);
    QCOMPARE(offered, (QStringList{"mnuPop1SortAsc", "mnuPop1SortDesc"}));
    // The sort clause is appended after the where clause, with lowercase "desc" for the menu item.
    QCOMPARE(w->querySql(), QStringLiteral("select * from [ZipPro]  where State = 'DE' and ZipCode < '19705' order "
                                           "by [CityName] desc"));
    QVERIFY(waitForRows(w));
    QCOMPARE(g->model()->rowCount(), rows);
    // Text comparison: after the descending sort, the first city is not less than the last.
    QVERIFY(g->model()->index(0, 1).data().toString() >= g->model()->index(rows - 1, 1).data().toString());

    // Below the rows: the same menu.
    shown = false;
    choice = "mnuPop1SortAsc";
    answer();
    // 40 px below the last row falls in empty grid space because there are fewer than 8 rows.
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, QPoint(lastRow.center().x(), lastRow.bottom() + 40));
    QVERIFY(shown);
    // An ascending sort adds no direction keyword.
    QVERIFY(w->querySql().endsWith(" order by [CityName]"));
}

void TestTableBrowser::sortCommandUsesDesc()
{
    gui::frmDatabase* w = openBrowser("Population and Age");
    QVERIFY(w);
    // The current cell is in column 0, so the sort uses ZipCode.
    grid(w)->setCurrentIndex(grid(w)->model()->index(3, 0));
    // The sort command is reached through the active child's ChildCommands interface, as a menu
    // would use it.
    auto* commands = dynamic_cast<gui::ChildCommands*>(gui::mainWindow()->activeChild());
    QVERIFY(commands && commands->fSortDesc());
    // This path writes "Desc" with a capital, unlike the popup menu's "desc".
    QCOMPARE(w->querySql(), QStringLiteral("select * from [Population and Age]  order by [ZipCode] Desc"));
    QVERIFY(waitForRows(w));
    const int rows = grid(w)->model()->rowCount();
    QVERIFY(grid(w)->model()->index(0, 0).data().toString() > grid(w)->model()->index(rows - 1, 0).data().toString());
    QVERIFY(gui::messages().shown().isEmpty());
}

void TestTableBrowser::keysMoveTheRows()
{
    gui::frmDatabase* w = openBrowser("ZipPro", " where State = 'NV'");
    QVERIFY(w);
    QTableView* g = grid(w);
    const int rows = g->model()->rowCount();
    QSignalSpy beeps(w->dataGrid(), &gui::RecordSetGrid::beeped);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(g->currentIndex().row(), 1);
    QTest::keyClick(g, Qt::Key_End);
    QCOMPARE(g->currentIndex().row(), rows - 1);
    // PageDown on the last row cannot move, so the grid beeps once and the row stays.
    QTest::keyClick(g, Qt::Key_PageDown);
    QCOMPARE(beeps.size(), 1);
    QCOMPARE(g->currentIndex().row(), rows - 1);
    // Ctrl+PageUp goes to the first row.
    QTest::keyClick(g, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(g->currentIndex().row(), 0);
    // Escape leaves the browser open.
    QTest::keyClick(g, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(gui::mainWindow()->findChildWindow("frmDatabase"));
}

// The grid holds only the rows on screen: the count, the position and the rows at the far end
// must still be those of the whole table, sorted or not.
void TestTableBrowser::wholeTableCountsAndReachesItsLastRow()
{
    gui::frmDatabase* w = openBrowser("ZipPro");
    QVERIFY(w);
    // A reference list of every ZIP code, read directly through the program's connection in the
    // table's natural order.
    const auto all = gui::ctx().connections.ZipDB->query("select ZipCode from ZipPro");
    QVERIFY(all.has_value() && all->RecordCount() > 1000);
    gui::RecordSetGrid* data = w->dataGrid();
    QSignalSpy moves(data, &gui::RecordSetGrid::moveComplete);
    // The count on the RecordSetGrid is the whole table's, not only the rows the view has loaded.
    QCOMPARE(data->rowCount(), all->RecordCount());
    grid(w)->setFocus();
    QTest::keyClick(grid(w), Qt::Key_End);
    // moveComplete reports a 1-based position: End gives RecordCount, and setCurrentRow(1000)
    // below gives 1001.
    QCOMPARE(moves.last().at(0).toInt(), all->RecordCount());
    QCOMPARE(data->currentText("ZipCode"), all->value(all->RecordCount() - 1, 0).toString());
    QTest::keyClick(grid(w), Qt::Key_Up);
    QCOMPARE(data->currentText("ZipCode"), all->value(all->RecordCount() - 2, 0).toString());
    data->setCurrentRow(1000);
    QCOMPARE(moves.last().at(0).toInt(), 1001);
    // Row 1000 of the model holds table row 1000 even though it lies far beyond the rows first
    // shown.
    QCOMPARE(grid(w)->model()->index(1000, 0).data().toString(), all->value(1000, 0).toString());

    grid(w)->setCurrentIndex(grid(w)->model()->index(0, 0));
    // Sorts descending on the current column, ZipCode.
    QVERIFY(w->fSortDesc());
    QVERIFY(waitForRows(w));
    QCOMPARE(data->rowCount(), all->RecordCount());
    QTest::keyClick(grid(w), Qt::Key_End);
    // After the descending sort the last row holds the smallest code and the first row the
    // largest.
    QCOMPARE(data->currentText("ZipCode"), QString("00501"));
    QTest::keyClick(grid(w), Qt::Key_Home);
    QVERIFY(data->currentText("ZipCode") > QString("99000"));
    QVERIFY(gui::messages().shown().isEmpty());
}

void TestTableBrowser::doubleClickPicksAndCloses_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("zip");
    QTest::newRow("ZIP table") << "ZipPro" << " where ZipCode like '8950%'" << "89502";
    // The State table has no ZIP codes, so the current code set below stays 00501.
    QTest::newRow("table without ZIP codes keeps the current code") << "State" << "" << "00501";
}

void TestTableBrowser::doubleClickPicksAndCloses()
{
    QFETCH(QString, table);
    QFETCH(QString, where);
    gui::SetCurrentZip("00501");
    gui::frmDatabase* w = openBrowser(table, where);
    QVERIFY(w);
    QTableView* g = grid(w);
    // Centre of row 1; under the 8950% filter that row holds 89502.
    const QPoint at = g->visualRect(g->model()->index(1, 0)).center();
    // The single click selects the row first, then the double click picks it.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // QTEST compares with this data row's zip.
    QTEST(gui::ctx().state.CurrentZip, "zip");
    QFETCH(QString, zip);
    // Exactly one report, for the picked or kept code with the default action set in init.
    QCOMPARE(m_reports, QStringList{zip + "|details.htm"});
    // The pick also closes the browser.
    QVERIFY(!gui::mainWindow()->findChildWindow("frmDatabase"));
    QVERIFY(gui::messages().shown().isEmpty());
}

void TestTableBrowser::throughTheDataMenu_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("sql");
    QTest::newRow("register") << "mnuDataZipPro" << "select * from [ZipPro] ";
    QTest::newRow("racial") << "mnuDataDemoRacial" << "select * from [ZipDemographic] ";
    QTest::newRow("household") << "mnuDataDemoHousehold" << "select * from [ZipHousehold] ";
    QTest::newRow("income") << "mnuDataDemoHIncome" << "select * from [Household Income] ";
    QTest::newRow("housing") << "mnuDataDemoHousing" << "select * from [Household and Housing] ";
    QTest::newRow("population") << "mnuDataDemoPopAge" << "select * from [Population and Age] ";
    // The geography item adds a where clause for the current code, 89501 as set in
    // throughTheDataMenu.
    QTest::newRow("geography") << "mnuDataShapeDB" << "select * from [ShapeQry]  where ZipCode = '89501'";
}

void TestTableBrowser::throughTheDataMenu()
{
    QFETCH(QString, item);
    gui::SetCurrentZip("89501");
    auto* action = gui::mainWindow()->findChild<QAction*>(item);
    QVERIFY(action);
    action->trigger();
    auto* w = qobject_cast<gui::frmDatabase*>(gui::mainWindow()->activeChild());
    QVERIFY(w);
    QVERIFY(waitForRows(w));
    QTEST(w->querySql(), "sql");
    QVERIFY(w->windowTitle().startsWith("vellZip Manager - "));
    QVERIFY(gui::messages().shown().isEmpty());
}

// Closing the browser while its table is still being read (Options > Apply closes every child
// window so): the dropped query shows nothing anywhere, and the program goes on.
void TestTableBrowser::closingWhileTheTableLoads()
{
    // Holding this lock keeps the browser's read running, so the window can be closed while the
    // query is still going.
    DatabaseLock lock(DatabaseLock::workgroupOf(gui::ctx().connections.ZipDB->path()));
    QVERIFY(lock.held());
    // Opened directly rather than through openBrowser, which would wait for rows that cannot
    // arrive while the lock is held.
    QPointer<gui::frmDatabase> w = qobject_cast<gui::frmDatabase*>(gui::mainWindow()->openChild(
        "frmDatabase", {{"frmDbTableName", "ZipPro"}, {"frmWhereClause", QString()}, {"frmDbName", QString()}}));
    QVERIFY(w);
    QVERIFY(QTest::qWaitFor([&] { return w && w->dataGrid()->queryRunning(); }, 5000));
    // Responsive meanwhile: the window answers its keys.
    QTest::keyClick(grid(w), Qt::Key_End);
    gui::CloseAllChildren();
    // The QPointer goes null once the window has been deleted.
    QTRY_VERIFY(w.isNull());
    lock.release();
    // Releasing the lock lets the dropped query end; the wait gives any result time to arrive, and
    // nothing may be shown.
    QTest::qWait(300);
    QVERIFY(gui::messages().shown().isEmpty());

    // A new browser still loads normally after the dropped query.
    gui::frmDatabase* next = openBrowser("State");
    QVERIFY(next);
    QVERIFY(grid(next)->model()->rowCount() > 50);
    QCOMPARE(next->windowTitle(), QStringLiteral("vellZip Manager - State"));
}

QTEST_MAIN(TestTableBrowser)
#include "tst_tablebrowser.moc"
