/*
 * Drives the browser child window inside the running main window, on the help pages found in the
 * application folder's help directory. open() asks the main window for a browser child with a
 * StartingAddress, go() types an address into the address combo and presses Return, and cleanup
 * closes all children between tests. QWebEngineView loads asynchronously, so checks poll the
 * title, the busy flag, the history or the URL with QTRY and long timeouts. SlowServer supplies a
 * loopback page whose answer is held back so the loading caption can be seen, and saving and
 * printing go through the file dialog service and the print dialog hook, so no real dialog has to
 * be answered.
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "gui/browser/frmBrowser.h"
#include "gui/reports/PrintDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWebEngineView>

using namespace vz;

namespace {

// Builds the file URL of a help page as a string, the same form the window reports as its starting
// address and puts into the address box.
QString helpUrl(const QString& page)
{
    return QUrl::fromLocalFile(gui::ctx().appFolder + "help/" + page).toString();
}

/// An HTTP server on loopback that answers every request after a delay, so that a page is
/// seen loading.
class SlowServer : public QTcpServer
{
public:
    // Listens on loopback on a port the system picks; the caller reads it from serverPort() and
    // checks isListening().
    explicit SlowServer(int delayMs) : m_delay(delayMs) { listen(QHostAddress::LocalHost); }

protected:
    void incomingConnection(qintptr handle) override
    {
        // The socket is parented to the server, so it is deleted with the server at the end of the
        // test.
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        // The timer is bound to the socket, so the answer is dropped if the socket is deleted
        // before the delay ends.
        QTimer::singleShot(m_delay, socket, [socket] {
            const QByteArray body = "<html><head><title>Slow Page</title></head><body>slow</body></html>";
            // An HTTP/1.0 reply with Content-Length, followed by a disconnect, lets the browser
            // tell where the page ends.
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

private:
    int m_delay;
};

} // namespace

// The web browser window in the running program, on the help pages shipped with it.
class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void helpContentsOpensBrowser();
    void historyRules();
    void workingCaptionWhileLoading();
    void toolbarAndLayout();
    void documentCommands();

private:
    gui::frmBrowser* open(const QString& address);
    void go(const QString& address);
    gui::frmBrowser* m_browser = nullptr;
    TestEnv m_env;
};

void TestBrowser::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(QFileInfo::exists(gui::ctx().appFolder + "help/vellZip Manager.html"));
}

void TestBrowser::cleanup()
{
    gui::CloseAllChildren();
    m_browser = nullptr;
}

gui::frmBrowser* TestBrowser::open(const QString& address)
{
    m_browser = qobject_cast<gui::frmBrowser*>(
        gui::mainWindow()->openChild("frmBrowser", {{"StartingAddress", address}}));
    return m_browser;
}

void TestBrowser::go(const QString& address)
{
    auto* box = m_browser->findChild<QComboBox*>("cboAddress");
    // Setting the edit text and pressing Return in the combo's line edit navigates the way a typed
    // address does.
    box->setEditText(address);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

void TestBrowser::helpContentsOpensBrowser()
{
    gui::mainWindow()->findChild<QAction*>("mnuHelpContents")->trigger();
    m_browser = qobject_cast<gui::frmBrowser*>(gui::mainWindow()->findChildWindow("frmBrowser"));
    QVERIFY(m_browser);
    QCOMPARE(m_browser->StartingAddress(), helpUrl("vellZip Manager.html"));
    // Web engine loads can be slow on a first start, hence the 20-second timeout.
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->windowTitle(), QString("vellZip Manager Help"), 20000);
    QCOMPARE(m_browser->findChild<QComboBox*>("cboAddress")->currentText(), helpUrl("vellZip Manager.html"));
    QVERIFY(m_browser->view()->isVisible());
    // The starting page is not the user's own navigation: the history stays empty.
    QCOMPARE(m_browser->history(), QStringList());
    QVERIFY(!m_browser->findChild<QAction*>("Back")->isEnabled());

    // The other Help pages and Tools > Web Browser open windows of their own.
    gui::mainWindow()->findChild<QAction*>("mnuHelpBug")->trigger();
    gui::mainWindow()->findChild<QAction*>("mnuToolsWebBrowser")->trigger();
    QStringList titles;
    // Every child window must be a browser, and each is waited on until its load has ended and its
    // caption is no longer the loading one.
    for (QWidget* w : gui::mainWindow()->childWindows()) {
        auto* b = qobject_cast<gui::frmBrowser*>(w);
        QVERIFY(b);
        QTRY_VERIFY_WITH_TIMEOUT(!b->isBusy() && b->windowTitle() != "Working...", 20000);
        titles << b->windowTitle();
    }
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles[2], QString("vellZip Manager"));
}

void TestBrowser::historyRules()
{
    QVERIFY(open(helpUrl("home.html")));
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->windowTitle(), QString("vellZip Manager"), 20000);
    // The title can come before the start page's load has ended; its end must not count as the
    // user's navigation below.
    QTRY_VERIFY_WITH_TIMEOUT(!m_browser->isBusy(), 20000);
    const QString support = helpUrl("support.html");
    const QString help = helpUrl("vellZip Manager.html");

    go(support);
    // The history lists the newest address first: after support and then help it reads help,
    // support.
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->history(), QStringList{support}, 20000);
    go(help);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->history(), (QStringList{help, support}), 20000);
    QTRY_VERIFY(m_browser->findChild<QAction*>("Back")->isEnabled());
    // An address already listed moves to the top; it is never listed twice.
    go(support);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->history(), (QStringList{support, help}), 20000);
    QTRY_VERIFY(!m_browser->isBusy());

    // Go with the address of the page shown does nothing: no load starts.
    QSignalSpy started(m_browser->view(), &QWebEngineView::loadStarted);
    QTest::mouseClick(m_browser->findChild<QPushButton*>("CmdGo"), Qt::LeftButton);
    QTest::qWait(300);
    QCOMPARE(started.count(), 0);
    QCOMPARE(m_browser->history(), (QStringList{support, help}));

    // Back goes to the page before; the list is the user's list, untouched.
    m_browser->findChild<QAction*>("Back")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->view()->url().toString(), help, 20000);
    QTRY_VERIFY(m_browser->findChild<QAction*>("Forward")->isEnabled());
}

void TestBrowser::workingCaptionWhileLoading()
{
    // A 1500 ms delay keeps the page loading long enough for the "Working..." caption to be caught
    // within its 5-second poll.
    SlowServer server(1500);
    QVERIFY(server.isListening());
    QVERIFY(open(helpUrl("home.html")));
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->windowTitle(), QString("vellZip Manager"), 20000);
    go(QString("http://127.0.0.1:%1/slow.html").arg(server.serverPort()));
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->windowTitle(), QString("Working..."), 5000);
    QVERIFY(m_browser->isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->windowTitle(), QString("Slow Page"), 20000);
    // The timer named timTimer runs only while a page loads, so it must stop once the slow page
    // has arrived.
    QTRY_VERIFY(!m_browser->findChild<QTimer*>("timTimer")->isActive());
}

void TestBrowser::toolbarAndLayout()
{
    QVERIFY(open(QString()));
    // With no address the view stays hidden until a page is loaded.
    QVERIFY(!m_browser->view()->isVisible());
    QStringList keys;
    for (QAction* a : m_browser->findChild<QToolBar*>("tbToolBar")->actions())
        keys << a->objectName();
    QCOMPARE(keys, (QStringList{"Back", "Forward", "Refresh", "Home", "Search", "Stop", "Print", "Preview"}));
    const int dpiX = m_browser->logicalDpiX();
    const int dpiY = m_browser->logicalDpiY();
    // Sizes are given in twips, 1440 to the inch: at 96 dpi the window is at least 2000 * 96 /
    // 1440 = 133 px wide and 200 px high, and the Go button stops 13 px before the right edge.
    QCOMPARE(m_browser->minimumWidth(), 2000 * dpiX / 1440);
    QCOMPARE(m_browser->minimumHeight(), 3000 * dpiY / 1440);
    auto* goButton = m_browser->findChild<QPushButton*>("CmdGo");
    QCOMPARE(m_browser->width() - goButton->geometry().right() - 1, 200 * dpiX / 1440);

    // Home and Search go to the shipped pages.
    m_browser->findChild<QAction*>("Home")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(m_browser->view()->isVisible(), 20000);
    QTRY_COMPARE(m_browser->windowTitle(), QString("vellZip Manager"));
    m_browser->findChild<QAction*>("Search")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->view()->url().fragment(), QString("index"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->windowTitle(), QString("vellZip Manager Help"), 20000);
}

void TestBrowser::documentCommands()
{
    QVERIFY(open(helpUrl("support.html")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_browser->isBusy() && m_browser->windowTitle() != "Working...", 20000);
    // Reached through QWidget* so the dynamic_cast finds the ChildCommands base of the browser.
    auto* commands = dynamic_cast<gui::ChildCommands*>(static_cast<QWidget*>(m_browser));
    QString filter;
    QVERIFY(commands->fGetFilter(filter));
    QCOMPARE(filter, QString("*"));

    // Save asks for its own name, whatever it is handed.
    const QString saved = m_env.tempPath() + "saved.htm";
    // The file dialog service answers the next save dialog with this name, so fSave's own argument
    // plays no part.
    gui::fileDialog().setNextFileName(saved);
    QVERIFY(commands->fSave("ignored.htm"));
    QCOMPARE(gui::fileDialog().shownTitles().last(), QString("Save As"));
    // Saving the page ends asynchronously, so the file's size is polled.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, 20000);
    QVERIFY(!QFileInfo::exists("ignored.htm"));

    // Print goes through the print dialog to the printer it sets up.
    const QString pdf = m_env.tempPath() + "page.pdf";
    // The hook stands in for the user: it points the dialog's printer at a PDF file in the
    // temporary folder and returns true, as if OK had been pressed.
    gui::printDialogHook() = [&pdf](QPrintDialog& dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return true;
    };
    m_browser->findChild<QAction*>("Print")->trigger();
    // Reset at once so later prints in the process get the real dialog.
    gui::printDialogHook() = nullptr;
    QVERIFY(QFileInfo(pdf).size() > 0);

    // Copy takes the address box's text; paste puts the clipboard's text into it.
    auto* box = m_browser->findChild<QComboBox*>("cboAddress");
    // The main window has to be active for the box to take focus, and copy and paste work on the
    // focused address box.
    QApplication::setActiveWindow(gui::mainWindow());
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QVERIFY(commands->fCopy());
    QCOMPARE(QApplication::clipboard()->text(), helpUrl("support.html"));
    QApplication::clipboard()->setText(helpUrl("home.html"));
    QVERIFY(commands->fPaste());
    QCOMPARE(box->currentText(), helpUrl("home.html"));
}

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
