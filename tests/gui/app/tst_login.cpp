/*
 * Starts the whole program through gui::Main with a password value stored beforehand. A zero-delay
 * timer, queued before Main runs, fires once the modal login window is active and drives it with
 * keys and clicks. The recorded messages and the state checked afterwards show that Cancel ended
 * start-up early.
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/app/AppFolder.h"
#include "core/app/Scrambler.h"
#include "core/app/vellRegMgr.h"
#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"
#include "gui/app/frmMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vz;

// A stored password asks for it at start; a wrong one is refused, Cancel ends the program
// before any database is opened or anything is saved.
class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void wrongPasswordThenCancel()
    {
        TestEnv env;
        QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
        QVERIFY(app::layOutApplicationFolder(gui::ctx().locations, gui::settings()));
        app::vellRegMgr reg(gui::settings());
        // Threshold holds the scrambled text of "x"; the typed "X" differs only in case and is
        // expected to be refused.
        QVERIFY(reg.SetValue("Threshold", app::SettingsStore::RegSz, app::ScrambleText("x")));
        gui::messages().setRecording(true);

        bool sawLogin = false;
        QString selected;
        QTimer::singleShot(0, this, [&] {
            QWidget* login = QApplication::activeModalWidget();
            QVERIFY(login);
            sawLogin = login->objectName() == "frmLogin";
            QCOMPARE(login->windowTitle(), QStringLiteral("vellZip Manager - Login"));
            auto* password = login->findChild<QLineEdit*>("txtPassword");
            QTest::keyClicks(password, "X");
            QTest::mouseClick(login->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
            // After a refusal the login keeps the typed text selected, so the next typing replaces
            // it.
            selected = password->selectedText();
            QVERIFY(login->isVisible());
            QTest::mouseClick(login->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        });
        // Main answers false when the login is cancelled.
        QVERIFY(!gui::Main({"vellzip"}));
        QVERIFY(sawLogin);
        QCOMPARE(selected, QStringLiteral("X"));
        QCOMPARE(gui::messages().shown().size(), 1);
        QCOMPARE(gui::messages().shown()[0].text, QStringLiteral("Invalid Password, try again!"));
        QCOMPARE(gui::messages().shown()[0].title, QStringLiteral("Login"));
        // No database connection, no main window and no LastZip value show that nothing ran past
        // the login.
        QVERIFY(!gui::ctx().connections.ZipDB);
        QVERIFY(!gui::ctx().mainWindow);
        QVERIFY(!reg.GetValue("LastZip").isValid());
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
