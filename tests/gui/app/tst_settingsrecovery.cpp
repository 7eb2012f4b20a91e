/*
 * Drives the real program's start-up and shutdown through three settings-store problems, in
 * declaration order, sharing one TestEnv home and the process-wide gui::settings() and
 * gui::messages(). damagedStoreAtStart runs first because it is the one that calls
 * startOnDefaultData, and the main window it opens is used by the later slots.
 * japanesePathSurvivesApplyAndRestart changes the master path through Options, then reads it back
 * through a separate SettingsStore, as a later start would. shutdownUnderAnotherProgramsLock
 * closes that same main window while a second sqlite3 connection holds the store's write lock.
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/data/Connections.h"
#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

using namespace vz;

// The program started on a damaged settings store, then a database path in Japanese kept
// across a restart, then a shutdown while another program holds the store.
class TestSettingsRecovery : public QObject
{
    Q_OBJECT

private slots:
    void damagedStoreAtStart()
    {
        QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
        QDir().mkpath(QFileInfo(m_env.settingsPath()).absolutePath());
        QFile f(m_env.settingsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 3000 bytes of 'x' have no SQLite header, so opening the store fails with "file is not a
        // database"; the same size is checked on the set-aside copy below.
        f.write(QByteArray(3000, 'x'));
        f.close();

        // The damage message waits for an answer, so Ok is queued before start-up instead of
        // letting start-up block on it.
        gui::messages().setNextAnswer(msganswer::Ok);
        QVERIFY(startOnDefaultData());
        // One message, naming the store and what is wrong; no word of workgroup files.
        QCOMPARE(gui::messages().shown().size(), 1);
        const QString text = gui::messages().shown()[0].text;
        QVERIFY2(text.startsWith("The settings store " + m_env.settingsPath() +
                                 " is damaged: file is not a database\r\n\r\nClick OK to keep it"),
                 qPrintable(text));
        // Exactly one match for the glob means the damaged file was kept once, neither deleted nor
        // copied twice.
        const QStringList aside =
            QDir(QFileInfo(m_env.settingsPath()).absolutePath()).entryList({"settings.db.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo(QFileInfo(m_env.settingsPath()).absolutePath() + "/" + aside[0]).size(), 3000);
        // Problem::None after start-up means the store now in use is a working one, not the
        // damaged file.
        QCOMPARE(int(gui::settings().problem()), int(app::SettingsStore::Problem::None));
        QVERIFY(gui::ctx().state.MasterDbOpened && gui::ctx().state.GeographyDbOpened);
        QVERIFY(app::vellRegMgr(gui::settings()).GetText("ZipWork").endsWith("Data/vellZipMaster.db"));
    }

    void japanesePathSurvivesApplyAndRestart()
    {
        // The non-ASCII folder name checks that the path keeps its characters when written to the
        // store and read back.
        const QString folder = m_env.tempPath() + QStringLiteral("データ/home/Data/");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TestEnv::copyDefaultData(folder));
        const QString master = folder + "vellZipMaster.db";
        gui::messages().clearShown();
        // The handler is registered before the trigger at 131 because the modal dialog runs inside
        // trigger(); clearing both password fields keeps them equal, so OK can save.
        whenModal(this, "frmOptions", [&](QWidget* w) {
            w->findChild<QLineEdit*>("Text1_3")->setText(master);
            w->findChild<QLineEdit*>("txtPassword")->clear();
            w->findChild<QLineEdit*>("txtRePW")->clear();
            QTest::mouseClick(w->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        });
        // The copied master asks for the start-up warnings again after Apply.
        whenModal(this, "frmStartMessage", [](QWidget* w) {
            QTest::mouseClick(w->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        });
        gui::mainWindow()->findChild<QAction*>("mnuToolsOptions")->trigger();
        QCOMPARE(gui::messages().shown().size(), 0);
        QCOMPARE(gui::ctx().state.ZipWorkPath, master);
        QVERIFY(gui::ctx().state.MasterDbOpened);

        // What the next start reads.
        app::SettingsStore next(m_env.settingsPath());
        app::AppState state;
        data::LoadDatabasePaths(state, next);
        QCOMPARE(state.ZipWorkPath, master);
    }

    void shutdownUnderAnotherProgramsLock()
    {
        // Each save waits at most 2000 ms on the lock, so close() ends with a failure instead of
        // hanging.
        gui::settings().setBusyTimeout(2000);
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_env.settingsPath()).constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock and keeps it through close(); ROLLBACK releases it
        // afterwards.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        gui::AddRecentZip("89501");
        gui::messages().clearShown();
        gui::mainWindow()->close();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        QCOMPARE(gui::messages().shown().size(), 1);
        const QString text = gui::messages().shown()[0].text;
        // The message begins with frmMain\Left, and 161 finds affinity in the same text, so one
        // message collects several refused values.
        QVERIFY2(text.startsWith("Settings could not be saved:\r\nSoftware\\vell Software\\vellVedIruzado\\frmMain\\"
                                 "Left: The settings store " +
                                 m_env.settingsPath() + " is in use by another program"),
                 qPrintable(text));
        QVERIFY(text.contains("vellVedIruzado\\affinity: "));
        // The same failure goes to ERRORLOG.TXT in the application folder, after a tab and with
        // the message's line break replaced by a space.
        QFile log(gui::ctx().appFolder + "ERRORLOG.TXT");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("\tSettings could not be saved: Software\\vell Software\\vellVedIruzado\\frmMain"
                                       "\\Left: The settings store "));
    }

private:
    TestEnv m_env;
};

QTEST_MAIN(TestSettingsRecovery)
#include "tst_settingsrecovery.moc"
