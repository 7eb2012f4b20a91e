/*
 * Starts the real program once in initTestCase through gui::Main on the default data, then drives
 * that main window and settings store through slots that run in declaration order and build on
 * each other. State carries over between slots: the ZIPs set in setCurrentZipFormatsAndFiles are
 * what closingSavesRecentZipsAndPosition expects saved, and each Options slot compares against the
 * ZipWork path and the open master database. Modal dialogs are answered by whenModal handlers
 * registered before the action that opens them. A second sqlite3 connection holds the store's
 * write lock where a refused save is needed.
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/app/Scrambler.h"
#include "core/app/vellRegMgr.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"
#include "gui/app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <sqlite3.h>

using namespace vz;

// One start of the real program on the default data, then what a person does with it.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
        // With recording on, messages go into messages().shown() instead of boxes, so they can be
        // counted and none blocks start-up.
        gui::messages().setRecording(true);
        // The default data asks for start-up warnings, but nothing is missing: the map component
        // is built into the program and the default data has demographics.
        QObject guard;
        bool startMessage = false;
        whenModal(&guard, "frmStartMessage", [&startMessage](QWidget* w) {
            startMessage = true;
            QTest::mouseClick(w->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        });
        QVERIFY(gui::Main({"vellzip"}));
        QVERIFY(gui::ctx().state.MapPointAvailable);
        QVERIFY(!startMessage);
        QCOMPARE(gui::messages().shown().size(), 0);
        QVERIFY(gui::ctx().state.MasterDbOpened && gui::ctx().state.GeographyDbOpened);
        QVERIFY(gui::ctx().state.DemographicAvailable);
        // First start laid out the application folder.
        for (const char* name : {"NOTICE", "Data/vellZipMaster.db", "Data/Codex.mdw", "templates/details.htm"})
            QVERIFY2(QFile::exists(m_env.home() + name), name);
        // CoWarning is true, so the master does ask for warnings; with startMessage false at 220,
        // the window stayed hidden only because nothing is missing.
        auto rs = gui::ctx().connections.ZipDB->query("select CoWarning from Master");
        QVERIFY(rs && rs->value(0, 0).toBool() == true);
    }

    void setCurrentZipFormatsAndFiles()
    {
        // "501" is padded to five digits: the field shows 00501 and the first MRU entry is 00501.
        gui::SetCurrentZip("501");
        QCOMPARE(gui::mainWindow()->findChild<QLineEdit*>("txtCurZip")->text(), QStringLiteral("00501"));
        auto* mru = gui::mainWindow()->findChild<QAction*>("mnuFileMRU0");
        QVERIFY(mru->isVisible());
        QCOMPARE(mru->text(), QStringLiteral("00501"));
        // Filing through AddRecentZip leaves the ZIP field alone.
        gui::AddRecentZip("89501");
        QCOMPARE(gui::ctx().state.CurrentZip, QStringLiteral("89501"));
        QCOMPARE(gui::mainWindow()->findChild<QLineEdit*>("txtCurZip")->text(), QStringLiteral("00501"));
    }

    void optionsMismatchedPasswordsSaveNothing()
    {
        // reg reads the store directly, so the checks after the dialog see only what was really
        // written.
        app::vellRegMgr reg(gui::settings());
        const QString pathBefore = reg.GetText("ZipWork");
        gui::messages().clearShown();
        int tabAfter = -1;
        whenModal(this, "frmOptions", [&](QWidget* w) {
            auto* tabs = w->findChild<QTabWidget*>("tbsOptions");
            // Starting on tab 1 makes tabAfter == 0 at 263 show that the refused Apply switched
            // tabs.
            tabs->setCurrentIndex(1);
            w->findChild<QLineEdit*>("Text1_3")->setText("/elsewhere/master.db");
            w->findChild<QLineEdit*>("txtPassword")->setText("one");
            w->findChild<QLineEdit*>("txtRePW")->setText("two");
            // With "one" and "two", Apply shows the mismatch message and writes nothing: ZipWork
            // keeps its value, and Threshold and RunOnce stay absent.
            QTest::mouseClick(w->findChild<QPushButton*>("cmdApply"), Qt::LeftButton);
            tabAfter = tabs->currentIndex();
            QTest::mouseClick(w->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        });
        gui::mainWindow()->findChild<QAction*>("mnuToolsOptions")->trigger();
        QCOMPARE(gui::messages().shown().size(), 1);
        QCOMPARE(gui::messages().shown()[0].text, QStringLiteral("Passwords do not match.  Please re-enter."));
        QCOMPARE(tabAfter, 0);
        QCOMPARE(reg.GetText("ZipWork"), pathBefore);
        QVERIFY(!reg.GetValue("Threshold").isValid());
        QVERIFY(!reg.GetValue("RunOnce").isValid());
    }

    void optionsApplySaves()
    {
        app::vellRegMgr reg(gui::settings());
        gui::messages().clearShown();
        whenModal(this, "frmOptions", [&](QWidget* w) {
            w->findChild<QLineEdit*>("txtPassword")->clear();
            w->findChild<QLineEdit*>("txtRePW")->clear();
            // Unticked chkIE, an address of spaces only and an empty port: OK saves IEOptions -1,
            // no Proxy and ProxyPort "0".
            w->findChild<QCheckBox*>("chkIE")->setChecked(false);
            w->findChild<QLineEdit*>("txtAddress")->setText("  ");
            w->findChild<QLineEdit*>("txtPort")->clear();
            QTest::mouseClick(w->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        });
        gui::mainWindow()->findChild<QAction*>("mnuToolsOptions")->trigger();
        QCOMPARE(gui::messages().shown().size(), 0);
        // Threshold is stored scrambled, so it is compared after UnscrambleText.
        QCOMPARE(app::UnscrambleText(reg.GetText("Threshold")), QStringLiteral("YwphhNdljyejoGjehgk*!~+="));
        QCOMPARE(reg.GetText("RunOnce"), QStringLiteral("Y"));
        QCOMPARE(reg.GetText("ProxyPort"), QStringLiteral("0"));
        QVERIFY(!reg.GetValue("Proxy").isValid());
        QCOMPARE(reg.GetValue("IEOptions").toInt(), -1);
        QVERIFY(gui::ctx().state.MasterDbOpened);
    }

    void optionsWriteRefused()
    {
        // Another program holds the settings store's write lock for longer than the store
        // waits: Apply stops at the first refused value with a message, the window stays open
        // with what was typed, and the databases stay as they were.
        app::vellRegMgr reg(gui::settings());
        const QString pathBefore = reg.GetText("ZipWork");
        const QString statePathBefore = gui::ctx().state.ZipWorkPath;
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_env.settingsPath()).constData(), &other), SQLITE_OK);
        // The lock is taken before the trigger and released only after it returns at 313, because
        // the whole dialog runs inside trigger().
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        gui::messages().clearShown();
        bool stayedOpen = false;
        QString typed;
        whenModal(this, "frmOptions", [&](QWidget* w) {
            w->findChild<QLineEdit*>("Text1_3")->setText("/elsewhere/master.db");
            QTest::mouseClick(w->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
            // Both are read inside the handler, before Cancel closes the window.
            stayedOpen = w->isVisible();
            typed = w->findChild<QLineEdit*>("Text1_3")->text();
            QTest::mouseClick(w->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        });
        gui::mainWindow()->findChild<QAction*>("mnuToolsOptions")->trigger();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        QVERIFY(stayedOpen);
        QCOMPARE(typed, QStringLiteral("/elsewhere/master.db"));
        QCOMPARE(gui::messages().shown().size(), 1);
        const QString text = gui::messages().shown()[0].text;
        // Threshold is the first value refused, and the stop there leaves ZipWork and the
        // in-memory path as before, checked at 323 and 324.
        QVERIFY2(text.startsWith("Unable to save the setting \"Threshold\".\r\nThe settings store " +
                                 m_env.settingsPath() + " is in use by another program"),
                 qPrintable(text));
        QCOMPARE(reg.GetText("ZipWork"), pathBefore);
        QCOMPARE(gui::ctx().state.ZipWorkPath, statePathBefore);
        QVERIFY(gui::ctx().state.MasterDbOpened);
    }

    void closingSavesRecentZipsAndPosition()
    {
        // processEvents lets the close finish its saving before the store is read.
        gui::mainWindow()->close();
        QCoreApplication::processEvents();
        app::vellRegMgr reg(gui::settings());
        QCOMPARE(reg.GetText("LastZip"), QStringLiteral("89501"));
        QCOMPARE(app::UnscrambleText(reg.GetText("affinity")), QStringLiteral("89501"));
        QCOMPARE(app::UnscrambleText(reg.GetText("central")), QStringLiteral("00501"));
        // The window position is kept under kSettingsKey + "frmMain"; a Width above zero shows it
        // was written on close.
        app::vellRegMgr pos(gui::settings(), app::HKEY_LOCAL_MACHINE_ROOT, app::kSettingsKey + "frmMain");
        QVERIFY(pos.GetValue("Width").toInt() > 0);
    }

private:
    TestEnv m_env;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
