/*
 * Drives the find window through the running main window on the default data. openFinder writes
 * the search text into the shared state, opens the finder (or brings back the one already open)
 * and pumps events twice, since the activation that reads FindText and searches is queued behind
 * the opening. init resets messages, recorded reports, the lookup target and the default action
 * before each test; cleanup closes all children. The GenerateReport command is replaced in
 * initTestCase by a recorder that stores "zip|template" in m_reports, so picking a row can be
 * checked without building a report. Grid contents are read by header name through headers() and
 * cell().
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"
#include "gui/app/WindowRegistry.h"
#include "gui/app/frmMain.h"
#include "gui/data/RecordSetGrid.h"
#include "gui/data/frmZipFind.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vz;

namespace {

// What a pop-up menu offered when it appeared, and which item the test then chose.
struct PopupSeen
{
    // Set only if a pop-up menu was active when the armed timer fired; it stays false when the
    // click offered no menu.
    bool shown = false;
    // Object names of the items that were enabled, in menu order.
    QStringList enabled;
};

// Arms a one-shot answer for the next pop-up menu: records its enabled items and triggers the
// item named choice (or closes the menu when choice is empty).
void answerNextPopup(PopupSeen& seen, const QString& choice)
{
    // The zero-delay timer fires on the next pass of the event loop, which for a menu opened by
    // the click is while that menu is showing; seen is captured by reference, so the caller's
    // PopupSeen must outlive that pass.
    QTimer::singleShot(0, [&seen, choice] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen.shown = true;
        for (QAction* a : menu->actions()) {
            if (a->isEnabled())
                seen.enabled << a->objectName();
        }
        if (QAction* a = menu->findChild<QAction*>(choice))
            a->trigger();
        // Closed after the choice in case triggering the item left the menu open.
        menu->close();
    });
}

// Header labels of every column in order, used to find a column by its name.
QStringList headers(QTableView* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QString cell(QTableView* grid, int row, const QString& column)
{
    const QStringList names = headers(grid);
    // A missing column gives index -1 and a row past the end gives an invalid index; both read as
    // an empty string, which is how rows expecting no first ZIP pass.
    return grid->model()->index(row, static_cast<int>(names.indexOf(column))).data().toString();
}

} // namespace

// The finder driven through the real main window on the default data.
class TestFinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyFindTextShowsColumnsOnly();
    void activationSearches_data();
    void activationSearches();
    void activationRunsOnlyWhenFindTextChanged();
    void searchByBoxesAndHostileText_data();
    void searchByBoxesAndHostileText();
    void oneSharedInstance();
    void navigationBeepsAtTheEnds();
    void keysNavigateAndEscCloses();
    void popupOnDataRowAndBelowRows();
    void sortCommandsUseTheirOwnWord();
    void pickFillsLookupTarget();
    void pickRunsDefaultAction();
    void pickWithoutRowAsksForOne();
    void throughTheZipBarAndToolbar();

private:
    gui::frmZipFind* openFinder(const QString& findText);
    QTableView* grid() const { return m_finder->dataGrid()->grid(); }

    TestEnv m_env;
    QPointer<gui::frmZipFind> m_finder;
    QStringList m_reports;
};

void TestFinder::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.MasterDbOpened);
    // A fixed window size keeps the grid's layout, and so the pixel positions used by the pop-up
    // tests, the same from run to run.
    gui::mainWindow()->resize(1000, 760);
    // Report generation is another feature's; here it only has to be asked for.
    gui::registerCommand("GenerateReport", [this](const QVariantMap& args) {
        m_reports << args.value("zip").toString() + "|" + args.value("template").toString();
    });
}

void TestFinder::init()
{
    gui::messages().clearShown();
    m_reports.clear();
    // With no lookup target a pick runs the default action; tests that want a target set one
    // themselves.
    gui::ctx().ZipLookupTarget = nullptr;
    // This value shows up as the template half of each recorded report.
    gui::ctx().state.DefaultZipAction = "details.htm";
}

void TestFinder::cleanup()
{
    gui::CloseAllChildren();
    // Lets queued work from the closing run before the next test opens a finder.
    QCoreApplication::processEvents();
}

gui::frmZipFind* TestFinder::openFinder(const QString& findText)
{
    gui::ctx().state.FindText = findText;
    m_finder = qobject_cast<gui::frmZipFind*>(gui::mainWindow()->openChild("frmZipFind"));
    // Activation is queued behind the window events of the opening.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return m_finder;
}

void TestFinder::emptyFindTextShowsColumnsOnly()
{
    QVERIFY(openFinder(""));
    QAbstractItemModelTester tester(grid()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m_finder->windowTitle(), QStringLiteral("vellZip Manager - Find Zip Code"));
    QCOMPARE(headers(grid()), (QStringList{"ZipCode", "CityName", "County", "State"}));
    QCOMPARE(grid()->model()->rowCount(), 0);
    // "**Init**" as the last search shows that no search ran for an empty find text.
    QCOMPARE(m_finder->lastSearch(), QStringLiteral("**Init**"));
    QVERIFY(gui::messages().shown().isEmpty());
}

void TestFinder::activationSearches_data()
{
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("firstZip");
    QTest::addColumn<QString>("status");

    const QStringList zipColumns{"ZipCode", "CityName", "County", "State"};
    const QStringList placeColumns{"ZipCode", "CityName", "MajorCity", "County", "State"};
    // Digits go to the ZIP box with four columns; six digits, letters or a city with state go to
    // the city box, which adds MajorCity as a fifth column.
    QTest::newRow("zip prefix") << "895" << "txtZip" << zipColumns << "89501" << "Record: 1";
    QTest::newRow("six digits search as a city") << "123456" << "txtCity" << placeColumns << "" << "Record: 0";
    QTest::newRow("city and state") << "reno, nv" << "txtCity" << placeColumns << "89501" << "Record: 1";
    QTest::newRow("city in any case") << "carson city" << "txtCity" << placeColumns << "48811" << "Record: 1";
}

void TestFinder::activationSearches()
{
    QFETCH(QString, findText);
    QFETCH(QString, box);
    QFETCH(QStringList, columns);
    QFETCH(QString, firstZip);

    QVERIFY(openFinder(findText));
    QAbstractItemModelTester tester(grid()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m_finder->findChild<QLineEdit*>(box)->text(), findText);
    QCOMPARE(headers(grid()), columns);
    QCOMPARE(cell(grid(), 0, "ZipCode"), firstZip);
    QTEST(m_finder->findChild<QLabel*>("lblStatus")->text(), "status");
    QCOMPARE(m_finder->lastSearch(), findText);
    // Each row must start with the text before any comma: for "reno, nv" the city must start with
    // "reno" in any case, and for "895" the ZIP must start with "895".
    for (int r = 0; r < grid()->model()->rowCount(); ++r)
        QVERIFY(cell(grid(), r, columns.size() == 4 ? "ZipCode" : "CityName")
                    .startsWith(findText.section(',', 0, 0), Qt::CaseInsensitive));
    QVERIFY(gui::messages().shown().isEmpty());
}

void TestFinder::activationRunsOnlyWhenFindTextChanged()
{
    QVERIFY(openFinder("reno, nv"));
    auto* commands = dynamic_cast<gui::ChildCommands*>(m_finder.data());
    // Sorting changes the query, and this sorted query is how the test can tell whether a later
    // activation searched again.
    QVERIFY(commands->fSortDesc());
    const QString sorted = m_finder->querySql();
    QVERIFY(sorted.endsWith(" Desc"));

    // An activation with the same find text must not search again, so the descending order
    // survives.
    m_finder->ForceUpdate();
    QCOMPARE(m_finder->querySql(), sorted);

    // A changed find text searches again: digits fill the ZIP box, the city box is emptied and the
    // query returns to its default order.
    gui::ctx().state.FindText = "895";
    m_finder->ForceUpdate();
    QCOMPARE(m_finder->findChild<QLineEdit*>("txtZip")->text(), QStringLiteral("895"));
    QCOMPARE(m_finder->findChild<QLineEdit*>("txtCity")->text(), QString());
    QCOMPARE(m_finder->querySql(),
             QStringLiteral("Select ZipCode,CityName,County,State from ZipPro Where ZipCode like '895%' order by ZipCode"));

    // A new text searched from the ZIP bar after a ZIP search is searched as that text.
    gui::ctx().state.FindText = "sparks";
    m_finder->ForceUpdate();
    QCOMPARE(m_finder->findChild<QLineEdit*>("txtZip")->text(), QString());
    QCOMPARE(cell(grid(), 0, "CityName"), QStringLiteral("Sparks"));
}

void TestFinder::searchByBoxesAndHostileText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstZip");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");

    // The hostile rows must bring no message and no rows, and the ZipPro table must still exist
    // afterwards.
    QTest::newRow("county and state") << "txtCounty" << "washoe, nv" << "89402" << "County" << "Washoe";
    QTest::newRow("county across states") << "txtCounty" << "washoe" << "89402" << "State" << "NV";
    QTest::newRow("apostrophe") << "txtCity" << "o'brien" << "32071" << "CityName" << "O'Brien";
    QTest::newRow("quote and comment") << "txtCity" << "x' or 1=1 --" << "" << "" << "";
    QTest::newRow("statement break") << "txtCounty" << "a'); drop table ZipPro; --" << "" << "" << "";
    QTest::newRow("very long") << "txtCity" << QString(3000, QLatin1Char('q')) << "" << "" << "";
    QTest::newRow("nothing matches") << "txtZip" << "00000" << "" << "" << "";
}

void TestFinder::searchByBoxesAndHostileText()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, firstZip);
    QFETCH(QString, column);

    QVERIFY(openFinder(""));
    m_finder->findChild<QLineEdit*>(box)->setText(text);
    QTest::mouseClick(m_finder->findChild<QPushButton*>("CmdZip"), Qt::LeftButton);
    // The first shown message, if any, is printed with the failure.
    QVERIFY2(gui::messages().shown().isEmpty(), qPrintable(gui::messages().shown().value(0).text));
    // A search from the boxes writes its text back into the shared find text.
    QCOMPARE(gui::ctx().state.FindText, text);
    QCOMPARE(m_finder->lastSearch(), text);
    QCOMPARE(cell(grid(), 0, "ZipCode"), firstZip);
    if (!column.isEmpty())
        QTEST(cell(grid(), 0, column), "value");
    QVERIFY(gui::ctx().connections.ZipDB->hasTable("ZipPro"));
}

void TestFinder::oneSharedInstance()
{
    QVERIFY(openFinder("895"));
    QPointer<gui::frmZipFind> first = m_finder;
    gui::ctx().state.FindText = "897";
    // A second opening returns the same window and searches it with the new text instead of adding
    // a second window.
    QVERIFY(openFinder("897") == first);
    QCOMPARE(gui::mainWindow()->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(gui::mainWindow()->activeChild(), first.data());
    QCOMPARE(cell(grid(), 0, "ZipCode").left(3), QStringLiteral("897"));
}

void TestFinder::navigationBeepsAtTheEnds()
{
    QVERIFY(openFinder("8950"));
    const int rows = grid()->model()->rowCount();
    QVERIFY(rows > 2);
    // Counts the grid's beeps, which mark a move past either end.
    QSignalSpy beeps(m_finder->dataGrid(), &gui::RecordSetGrid::beeped);
    auto* status = m_finder->findChild<QLabel*>("lblStatus");

    QTest::mouseClick(m_finder->findChild<QToolButton*>("cmdLast"), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Record: %1").arg(rows));
    QVERIFY(beeps.isEmpty());
    // Next on the last record beeps once and the current row stays rows - 1.
    QTest::mouseClick(m_finder->findChild<QToolButton*>("cmdNext"), Qt::LeftButton);
    QCOMPARE(beeps.size(), 1);
    QCOMPARE(status->text(), QStringLiteral("Record: %1").arg(rows));
    QCOMPARE(grid()->currentIndex().row(), rows - 1);

    QTest::mouseClick(m_finder->findChild<QToolButton*>("cmdFirst"), Qt::LeftButton);
    // Previous on the first record gives the second beep and stays on record 1.
    QTest::mouseClick(m_finder->findChild<QToolButton*>("cmdPrevious"), Qt::LeftButton);
    QCOMPARE(beeps.size(), 2);
    QCOMPARE(status->text(), QStringLiteral("Record: 1"));
    QTest::mouseClick(m_finder->findChild<QToolButton*>("cmdNext"), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Record: 2"));
    QCOMPARE(grid()->currentIndex().row(), 1);
}

void TestFinder::keysNavigateAndEscCloses()
{
    QVERIFY(openFinder("8950"));
    const int rows = grid()->model()->rowCount();
    auto* status = m_finder->findChild<QLabel*>("lblStatus");
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_End);
    QCOMPARE(status->text(), QStringLiteral("Record: %1").arg(rows));
    QTest::keyClick(grid(), Qt::Key_Up);
    QCOMPARE(status->text(), QStringLiteral("Record: %1").arg(rows - 1));
    QTest::keyClick(grid(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(status->text(), QStringLiteral("Record: 1"));
    // PageDown moves from record 1 to record 2 here; Ctrl+Down goes to the last record.
    QTest::keyClick(grid(), Qt::Key_PageDown);
    QCOMPARE(status->text(), QStringLiteral("Record: 2"));
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(status->text(), QStringLiteral("Record: %1").arg(rows));

    // Esc in a search box closes the whole finder; the events that follow carry out the close.
    QTest::keyClick(m_finder->findChild<QLineEdit*>("txtCity"), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(!gui::mainWindow()->findChildWindow("frmZipFind"));
    QVERIFY(gui::mainWindow()->mdiArea()->subWindowList().isEmpty());
}

void TestFinder::popupOnDataRowAndBelowRows()
{
    QVERIFY(openFinder("89501"));
    QCOMPARE(grid()->model()->rowCount(), 1);
    // Rectangle of the only row's CityName cell; the clicks below are placed relative to it.
    const QRect firstRow = grid()->visualRect(grid()->model()->index(0, 1));

    PopupSeen onRow;
    answerNextPopup(onRow, QString());
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, firstRow.center());
    QVERIFY(onRow.shown);
    QCOMPARE(onRow.enabled, (QStringList{"mnuPopSortAsc", "mnuPopSortDesc", "mnuPopDefaultAction",
                                         "mnuPopTigerMap", "mnuPopMapPointMap"}));

    PopupSeen below;
    answerNextPopup(below, "mnuPopSortDesc");
    // 30 px below the only row only sorting is offered, and the descending sort uses the clicked
    // column, CityName, with a lowercase "desc".
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, QPoint(firstRow.center().x(), firstRow.bottom() + 30));
    QVERIFY(below.shown);
    QCOMPARE(below.enabled, (QStringList{"mnuPopSortAsc", "mnuPopSortDesc"}));
    QVERIFY(m_finder->querySql().endsWith(" order by [CityName] desc"));

    // Right of the last column nothing is offered.
    PopupSeen beyond;
    answerNextPopup(beyond, QString());
    // Near the viewport's right edge in the first row lies past the last column, where no menu
    // appears.
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, QPoint(grid()->viewport()->width() - 3, 5));
    QCoreApplication::processEvents();
    QVERIFY(!beyond.shown);

    // The default action from the pop-up picks the row.
    PopupSeen pick;
    // The default action records a report for the row's ZIP and closes the finder.
    answerNextPopup(pick, "mnuPopDefaultAction");
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, firstRow.center());
    QCoreApplication::processEvents();
    QCOMPARE(m_reports, (QStringList{"89501|details.htm"}));
    QVERIFY(!gui::mainWindow()->findChildWindow("frmZipFind"));
}

void TestFinder::sortCommandsUseTheirOwnWord()
{
    QVERIFY(openFinder("reno, nv"));
    const int rows = grid()->model()->rowCount();
    // The current cell is in column 0, so the sort commands order by ZipCode and write "Desc" with
    // a capital D.
    grid()->setCurrentIndex(grid()->model()->index(0, 0));
    auto* commands = dynamic_cast<gui::ChildCommands*>(m_finder.data());
    QVERIFY(commands->fSortDesc());
    QVERIFY(m_finder->querySql().endsWith("State = 'NV' order by [ZipCode] Desc"));
    QCOMPARE(grid()->model()->rowCount(), rows);
    // ZIP codes are compared as strings, which orders them correctly since all have five digits.
    QVERIFY(cell(grid(), 0, "ZipCode") > cell(grid(), rows - 1, "ZipCode"));
    QVERIFY(commands->fSortAsc());
    QVERIFY(m_finder->querySql().endsWith(" order by [ZipCode]"));
    QVERIFY(cell(grid(), 0, "ZipCode") < cell(grid(), rows - 1, "ZipCode"));
}

void TestFinder::pickFillsLookupTarget()
{
    QLineEdit target;
    target.setObjectName("txtSourceZip");
    gui::ctx().ZipLookupTarget = &target;
    QVERIFY(openFinder("carson city, nv"));
    grid()->setCurrentIndex(grid()->model()->index(0, 0));
    const QString zip = cell(grid(), 0, "ZipCode");
    QTest::mouseClick(m_finder->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Picking with a target fills it, makes the ZIP current, clears the target and sends no
    // report.
    QCOMPARE(target.text(), zip);
    QCOMPARE(gui::ctx().state.CurrentZip, zip);
    QVERIFY(gui::ctx().ZipLookupTarget == nullptr);
    QVERIFY(m_reports.isEmpty());
    QVERIFY(!gui::mainWindow()->findChildWindow("frmZipFind"));
}

void TestFinder::pickRunsDefaultAction()
{
    // A lookup target that no longer exists is not used.
    auto* gone = new QLineEdit;
    gui::ctx().ZipLookupTarget = gone;
    delete gone;
    QVERIFY(openFinder("8950"));
    const QModelIndex second = grid()->model()->index(1, 2);
    const QPoint at = grid()->visualRect(second).center();
    // A click on row 1 makes it current and the double-click picks it; with "8950" that row is
    // 89502.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QCOMPARE(gui::ctx().state.CurrentZip, QStringLiteral("89502"));
    // The pick also shows the new ZIP in the main window's current ZIP box.
    QCOMPARE(gui::mainWindow()->findChild<QLineEdit*>("txtCurZip")->text(), QStringLiteral("89502"));
    QCOMPARE(m_reports, (QStringList{"89502|details.htm"}));
    QVERIFY(!gui::mainWindow()->findChildWindow("frmZipFind"));
}

void TestFinder::pickWithoutRowAsksForOne()
{
    QVERIFY(openFinder("nowhere at all"));
    // With no rows OK asks for a choice and leaves the finder open.
    QTest::mouseClick(m_finder->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    QCOMPARE(gui::messages().shown().size(), 1);
    QCOMPARE(gui::messages().shown().at(0).text, QStringLiteral("Please Select a Zip Code or Click [Cancel]"));
    QVERIFY(m_reports.isEmpty());
    QVERIFY(gui::mainWindow()->findChildWindow("frmZipFind"));
}

void TestFinder::throughTheZipBarAndToolbar()
{
    gui::frmMain* main = gui::mainWindow();
    auto* combo = main->findChild<QComboBox*>("ZipCombo");
    auto* find = main->findChild<QPushButton*>("CmdFind");
    QVERIFY(combo && find);

    combo->setEditText("reno, nv");
    // The ZIP bar's Find opens the finder with the bar's text; two passes of events let the queued
    // activation search, as in openFinder.
    QTest::mouseClick(find, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    m_finder = qobject_cast<gui::frmZipFind*>(main->activeChild());
    QVERIFY(m_finder);
    QCOMPARE(m_finder->findChild<QLineEdit*>("txtCity")->text(), QStringLiteral("reno, nv"));
    QCOMPARE(cell(grid(), 0, "ZipCode"), QStringLiteral("89501"));

    // A second search from the ZIP bar reaches the open finder.
    combo->setEditText("washoe");
    QTest::mouseClick(find, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The second search reuses the active finder; only one subwindow exists.
    QCOMPARE(main->activeChild(), m_finder.data());
    QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(m_finder->lastSearch(), QStringLiteral("washoe"));
    QCOMPARE(cell(grid(), 0, "CityName"), QStringLiteral("Washoe Valley"));

    auto* sortDesc = main->findChild<QAction*>("tbButtonSortDescending");
    QVERIFY(sortDesc);
    grid()->setCurrentIndex(grid()->model()->index(0, 0));
    // The toolbar's sort acts on the active finder, ordering by the current cell's column,
    // ZipCode.
    sortDesc->trigger();
    QVERIFY(m_finder->querySql().endsWith(" order by [ZipCode] Desc"));
    const QString zip = cell(grid(), 0, "ZipCode");

    // The toolbar's Find brings the same finder back without searching again.
    auto* toolbarFind = main->findChild<QAction*>("tbButtonFind");
    QVERIFY(toolbarFind);
    toolbarFind->trigger();
    QCoreApplication::processEvents();
    // The descending order survives, so no new search ran.
    QVERIFY(m_finder->querySql().endsWith(" Desc"));

    // OK picks the first row after the descending sort and sends it as a report.
    QTest::mouseClick(m_finder->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(gui::ctx().state.CurrentZip, zip);
    QCOMPARE(m_reports, QStringList{zip + "|details.htm"});
    QVERIFY(!main->findChildWindow("frmZipFind"));
}

QTEST_MAIN(TestFinder)
#include "tst_finder.moc"
