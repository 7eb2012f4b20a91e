#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/app/AppFolder.h"
#include "core/app/Settings.h"
#include "core/app/vellRegMgr.h"
#include "core/data/Connections.h"
#include "core/data/RecordSetModel.h"
#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmOptions.h"
#include "gui/data/RecordSetGrid.h"
#include "gui/data/frmDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace vz;

// What a new user meets: start-up messages over the splash, windows that keep their place under
// a window manager that decorates them, options that keep what they could not read, child
// windows inside the workspace and readable however they are arranged, grids after sorting.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void optionsKeepMasterSettingsTheyCouldNotRead_data();
    void optionsKeepMasterSettingsTheyCouldNotRead();
    void decoratedPositionRoundTrips_data();
    void decoratedPositionRoundTrips();
    void positionOffEveryScreenIsPulledBack();
    void childWindowsOpenInsideTheWorkspace();
    void storedChildPositionIsPulledIn();
    void arrangingKeepsMinimumSizes_data();
    void arrangingKeepsMinimumSizes();
    void sortShowsIndicatorAndKeepsWidths();

private:
    gui::frmDatabase* openBrowser(const QString& table);
    static QMdiSubWindow* frameOf(QWidget* child) { return qobject_cast<QMdiSubWindow*>(child->parentWidget()); }
    static QMdiArea* workspace() { return gui::mainWindow()->findChild<QMdiArea*>(); }

    TestEnv m_env;
    QString m_masterPath;
    QStringList m_startMessages;
    int m_messagesOverSplash = 0;
};

void TestWindowPlacement::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    gui::AppContext& c = gui::ctx();
    QVERIFY(app::layOutApplicationFolder(c.locations, gui::settings()));
    // A used profile whose master database path names a file that is no database.
    app::vellRegMgr reg(gui::settings());
    m_masterPath = reg.GetText("ZipWork");
    const QString junk = m_env.home() + "Data/notes.db";
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("This is no database, only a few words of text.\n");
    f.close();
    QVERIFY(reg.SetValue("ZipWork", app::SettingsStore::RegSz, junk));

    // The start-up messages are real boxes here; each must stand free of the splash.
    gui::messages().setRecording(false);
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        bool splashShown = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            splashShown = splashShown || (w->objectName() == "frmSplash" && w->isVisible());
        if (!splashShown)
            ++m_messagesOverSplash;
        m_startMessages << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    watch.start(20);
    QVERIFY(gui::Main({"vellzip"}));
    watch.stop();
    gui::messages().setRecording(true);

    // Master and census (which is read through the master) both say so, neither under the splash.
    QCOMPARE(m_startMessages.size(), 2);
    QCOMPARE(m_messagesOverSplash, 2);
    // The error number stays with its name however the box wraps the line.
    QVERIFY2(m_startMessages[0].startsWith(QStringLiteral("The vellZip Manager Master DB Database cannot be "
                                                          "opened. Error\u00A0=\u00A0-")),
             qPrintable(m_startMessages[0]));
    QVERIFY(!c.state.MasterDbOpened);
    gui::mainWindow()->resize(1000, 760);
    QVERIFY(QTest::qWaitForWindowExposed(gui::mainWindow()));
}

void TestWindowPlacement::cleanup()
{
    gui::setDecorationProbe({});
    gui::CloseAllChildren();
    QCoreApplication::processEvents();
    gui::messages().clearShown();
}

void TestWindowPlacement::optionsKeepMasterSettingsTheyCouldNotRead_data()
{
    QTest::addColumn<bool>("userTicks");
    // First untouched (the master is still unreadable when Options opens), then with the user's
    // own choice, which is saved.
    QTest::newRow("left alone") << false;
    QTest::newRow("ticked by the user") << true;
}

void TestWindowPlacement::optionsKeepMasterSettingsTheyCouldNotRead()
{
    QFETCH(bool, userTicks);
    gui::AppContext& c = gui::ctx();
    // The stored values, as the master database holds them: not what any default would be.
    {
        auto db = data::Database::open(m_masterPath);
        QVERIFY(db);
        QVERIFY((*db)->exec("UPDATE Master SET CoWarning = 1, CoZipDefault = 'Display TIGER Map'"));
    }
    if (c.state.MasterDbOpened) {
        // The second row starts where the first left off: the master unreadable again.
        c.state.ZipWorkPath = m_env.home() + "Data/notes.db";
        data::OpenDatabases(c.state, c.connections, c.messages);
        QVERIFY(!c.state.MasterDbOpened);
    }

    gui::frmOptions options(c, gui::mainWindow());
    auto* check1 = options.findChild<QCheckBox*>("Check1");
    auto* combo1 = options.findChild<QComboBox*>("Combo1");
    // Unknown is shown as unknown: neither "off" nor "None".
    QCOMPARE(check1->checkState(), Qt::PartiallyChecked);
    QCOMPARE(combo1->currentText(), QString());

    if (userTicks) {
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        check1->click();
        QCOMPARE(check1->checkState(), Qt::Checked);
        check1->click();
        QCOMPARE(check1->checkState(), Qt::Unchecked);
    }
    options.findChild<QLineEdit*>("Text1_3")->setText(m_masterPath);
    c.messages.clearShown();
    // The reopened master asks for the start-up warning; closing it writes nothing.
    whenModal(this, "frmStartMessage", [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(options.Apply());
    QVERIFY(c.state.MasterDbOpened);
    QCOMPARE(c.messages.shown().size(), 0);

    auto rs = c.connections.ZipDB->query("select CoWarning, CoZipDefault from Master");
    QVERIFY(rs);
    QCOMPARE(rs->value(0, 0).toBool(), !userTicks);
    QCOMPARE(rs->value(0, 1).toString(), QStringLiteral("Display TIGER Map"));
    // The window now shows what the reopened master holds.
    QCOMPARE(check1->checkState(), userTicks ? Qt::Unchecked : Qt::Checked);
    QCOMPARE(combo1->currentText(), QStringLiteral("Display TIGER Map"));
    options.reject();
}

void TestWindowPlacement::decoratedPositionRoundTrips_data()
{
    QTest::addColumn<QMargins>("decoration");
    // A title bar as window managers draw it, and a thick frame all round.
    QTest::newRow("title bar 20, border 1") << QMargins(1, 20, 1, 1);
    QTest::newRow("frame 6, title bar 30") << QMargins(6, 30, 6, 6);
}

void TestWindowPlacement::decoratedPositionRoundTrips()
{
    QFETCH(QMargins, decoration);
    // The window manager tells a window's decoration only once it is up.
    gui::setDecorationProbe([decoration](const QWidget* w) -> std::optional<QMargins> {
        return w->isVisible() ? std::optional(decoration) : std::nullopt;
    });
    const double twips = 1440.0 / gui::mainWindow()->logicalDpiX();
    const QPoint frameCorner(120, 90);
    app::writeWindowPosition(gui::settings(), "frmOptions", QString(), qRound(frameCorner.x() * twips),
                             qRound(frameCorner.y() * twips), 0, 0, false);
    const app::StoredPosition stored = app::readWindowPosition(gui::settings(), "frmOptions", QString());

    // Opened and closed again and again, the window stays put. The first time nothing has told
    // the decoration yet; the window still ends with its frame on the stored corner.
    for (int round = 0; round < 3; ++round) {
        gui::frmOptions options(gui::ctx(), gui::mainWindow());
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        QTRY_COMPARE(options.geometry().topLeft(), frameCorner + QPoint(decoration.left(), decoration.top()));
        options.reject();
        const app::StoredPosition again = app::readWindowPosition(gui::settings(), "frmOptions", QString());
        QCOMPARE(again.left, stored.left);
        QCOMPARE(again.top, stored.top);
    }
}

void TestWindowPlacement::positionOffEveryScreenIsPulledBack()
{
    const QMargins decoration(1, 20, 1, 1);
    gui::setDecorationProbe([decoration](const QWidget* w) -> std::optional<QMargins> {
        return w->isVisible() ? std::optional(decoration) : std::nullopt;
    });
    // Stored on a screen that is no longer there, far to the right and above.
    app::writeWindowPosition(gui::settings(), "frmOptions", QString(), 400000, -60000, 0, 0, false);
    gui::frmOptions options(gui::ctx(), gui::mainWindow());
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Its title bar is in reach again (the window may have grown a little since it was placed).
    QTRY_VERIFY(screen.contains(options.geometry().marginsAdded(decoration).topLeft()));
    const QRect frame = options.geometry().marginsAdded(decoration);
    QVERIFY(screen.intersected(frame).width() > frame.width() * 9 / 10);
    options.reject();
}

gui::frmDatabase* TestWindowPlacement::openBrowser(const QString& table)
{
    auto* w = qobject_cast<gui::frmDatabase*>(gui::mainWindow()->openChild(
        "frmDatabase", {{"frmDbTableName", table}, {"frmWhereClause", QString()}, {"frmDbName", QString()}}));
    if (w)
        (void)QTest::qWaitFor([w] { return !w->shownTable().isEmpty() && !w->dataGrid()->queryRunning(); }, 20000);
    return w;
}

void TestWindowPlacement::childWindowsOpenInsideTheWorkspace()
{
    // A small workspace, as on a small screen: the first-time sizes do not fit it.
    gui::mainWindow()->resize(700, 520);
    QCoreApplication::processEvents();
    const QRect area = workspace()->viewport()->rect();
    QList<QPoint> corners;
    for (const char* table : {"State", "ZipHousehold", "Household Income", "State"}) {
        gui::frmDatabase* w = openBrowser(QString::fromLatin1(table));
        QVERIFY(w);
        QMdiSubWindow* sub = frameOf(w);
        QVERIFY2(area.contains(sub->geometry()), qPrintable(QStringLiteral("%1 in %2").arg(
                                                     QVariant(sub->geometry()).toString(), QVariant(area).toString())));
        QVERIFY(!corners.contains(sub->pos()));
        corners << sub->pos();
    }
    // Each one below and right of the one before, until the workspace makes it start again.
    QVERIFY(corners[1].x() > corners[0].x() && corners[1].y() > corners[0].y());
    gui::mainWindow()->resize(1000, 760);
}

void TestWindowPlacement::storedChildPositionIsPulledIn()
{
    const double twips = 1440.0 / gui::mainWindow()->logicalDpiX();
    // Stored when the main window was larger: it reaches beyond the right and bottom edges now.
    app::writeWindowPosition(gui::settings(), "frmDatabase", QString(), qRound(900 * twips), qRound(600 * twips),
                             qRound(500 * twips), qRound(300 * twips), true);
    gui::frmDatabase* w = openBrowser("State");
    QVERIFY(w);
    const QRect area = workspace()->viewport()->rect();
    QMdiSubWindow* sub = frameOf(w);
    QVERIFY(area.contains(sub->geometry()));
    QCOMPARE(sub->size(), QSize(500, 300));
    // A second one does not open exactly over the first.
    gui::frmDatabase* second = openBrowser("State");
    QVERIFY(frameOf(second)->pos() != sub->pos());
    QVERIFY(area.contains(frameOf(second)->geometry()));
    // Only a line says why a table of the shipped data is empty; a filled one has none.
    QVERIFY(!w->emptyNote()->isVisibleTo(w));
    gui::frmDatabase* empty = openBrowser("ZipHousehold");
    QVERIFY(empty->emptyNote()->isVisibleTo(empty));
    QVERIFY(empty->emptyNote()->text().contains("Data/DATA-NOTES.md"));
    QVERIFY(QFile::exists(gui::ctx().appFolder + "Data/DATA-NOTES.md"));
}

void TestWindowPlacement::arrangingKeepsMinimumSizes_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("tile horizontal") << "mnuWindowTileHorizontal";
    QTest::newRow("tile vertical") << "mnuWindowTileVertical";
    QTest::newRow("cascade") << "mnuWindowCascade";
}

void TestWindowPlacement::arrangingKeepsMinimumSizes()
{
    QFETCH(QString, command);
    QList<QWidget*> children;
    children << openBrowser("State") << openBrowser("ZipPro");
    children << gui::mainWindow()->openChild("dlgDistance") << gui::mainWindow()->openChild("frmReportList");
    for (QWidget* w : children)
        QVERIFY(w);
    QCoreApplication::processEvents();
    gui::mainWindow()->findChild<QAction*>(command)->trigger();
    QCoreApplication::processEvents();
    for (QWidget* w : children) {
        // Every control keeps the room its layout needs, so none overlaps another.
        QVERIFY2(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                 qPrintable(w->objectName()));
        QVERIFY(w->width() >= w->minimumWidth() && w->height() >= w->minimumHeight());
        // Tiled windows overlap rather than reach out of the workspace.
        if (command.startsWith("mnuWindowTile"))
            QVERIFY(workspace()->viewport()->rect().contains(frameOf(w)->geometry()));
    }
    auto* browser = qobject_cast<gui::frmDatabase*>(children[0]);
    QVERIFY(browser->width() >= 400 && browser->height() >= 220);
}

void TestWindowPlacement::sortShowsIndicatorAndKeepsWidths()
{
    gui::frmDatabase* w = openBrowser("ZipPro");
    QVERIFY(w);
    QTableView* grid = w->dataGrid()->grid();
    QHeaderView* header = grid->horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(w->dataGrid()->sortColumn(), -1);
    QList<int> widths;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        widths << grid->columnWidth(c);

    const int city = w->dataGrid()->model()->recordSet().fieldIndex("CityName");
    grid->setCurrentIndex(grid->model()->index(0, city));
    QVERIFY(w->fSortDesc());
    QVERIFY(QTest::qWaitFor([w] { return !w->dataGrid()->queryRunning(); }, 20000));
    QCOMPARE(header->sortIndicatorSection(), city);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        QVERIFY2(grid->columnWidth(c) >= widths[c], qPrintable(w->dataGrid()->columnName(c)));

    // A click on a header does not sort, so the indicator stays where the rows are ordered.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), city);
    QVERIFY(w->fSortAsc());
    QVERIFY(QTest::qWaitFor([w] { return !w->dataGrid()->queryRunning(); }, 20000));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
