/*
 * Tests the TIGER map window of the running program against a ScriptedMapServer on loopback. By
 * default the server answers with a GIF of the size the request names, in the map colour, or a 60
 * by 20 legend in the legend colour; a test can replace those answers through m_script.
 * initTestCase points the TigerHost and TigerPort settings at that server, turns proxy use off and
 * sets the window's timeout to 500 ms. Tests that change these settings put them back with scope
 * guards. Each test opens the window through the View menu for a ZIP code and waits for the
 * download to end before checking fields, requests and messages.
 */
#include "GuiTestSupport.h"
#include "ScriptedMapServer.h"
#include "SquidProxy.h"
#include "TestEnv.h"

#include "core/app/vellRegMgr.h"
#include "core/tiger/MapDownload.h"
#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "gui/reports/PrintDialogs.h"
#include "gui/tiger/frmTigerMapper.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace vz;

namespace {

// Two distinct colours the server paints, so a single pixel tells map from legend.
constexpr quint32 kMapColour = 0x2040c0;
constexpr quint32 kLegendColour = 0xc02020;

QStringList shownTexts()
{
    QStringList texts;
    for (const auto& m : gui::messages().shown())
        texts.append(m.text);
    return texts;
}

// The value of one form field of a request body ("lon=" ...).
QByteArray field(const QByteArray& request, const QByteArray& name)
{
    // The body starts after the blank line that ends the headers and is split on '&'. For a body
    // "lat=38.91002&lon=-77.018", asking for "lon" returns "-77.018". A missing field returns an
    // empty array.
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4).trimmed();
    for (const QByteArray& pair : body.split('&'))
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    return {};
}

} // namespace

// TIGER Maps in the running program on the default data, against a map server on loopback.
class tst_TigerMaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void opensForTheCurrentZip();
    void panAndZoom();
    void legendAtBottomLeft();
    void printAndSave();
    void passwordDialog();
    void challengeNotBasic_data();
    void challengeNotBasic();
    void closeDuringDownload();
    void throughSquidAsksOnce();
    void realMapServerStartedOnDemand();

private:
    gui::frmTigerMapper* openWindow(const QString& zip);
    // Looks a child up by object name in the open map window, so m_window must already be set.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }
    /// Clicks a button and waits for the download it starts to end.
    bool clickAndWait(const char* button);

    TestEnv m_env;
    // Answers recorded requests for the whole run. Each test counts requests relative to the total
    // at its start, because the list grows across tests.
    std::unique_ptr<ScriptedMapServer> m_server;
    /// What the next answers are; default: the map (or the legend when asked for).
    std::function<ScriptedMapServer::Reply(int, const QByteArray&)> m_script;
    // Set by openWindow. It is cleared in cleanup and by any test that closes the window itself,
    // so it never refers to a closed window.
    gui::frmTigerMapper* m_window = nullptr;
};

void tst_TigerMaps::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    // A script set by a test takes priority. Otherwise the map size comes from the request's iwd
    // and iht fields, and a request with "&legend=on" gets the fixed 60 by 20 legend.
    m_server = std::make_unique<ScriptedMapServer>([this](int n, const QByteArray& request) {
        if (m_script)
            return m_script(n, request);
        const bool legend = request.contains("&legend=on");
        const int w = legend ? 60 : field(request, "iwd").toInt();
        const int h = legend ? 20 : field(request, "iht").toInt();
        return ScriptedMapServer::Reply{
            {ScriptedMapServer::okHead(), ScriptedMapServer::gif87a(w, h, legend ? kLegendColour : kMapColour)}};
    });
    QVERIFY(m_server->listening());
    app::vellRegMgr reg(gui::settings());
    QVERIFY(reg.SetValue(QStringLiteral("TigerHost"), 1, QStringLiteral("127.0.0.1")));
    QVERIFY(reg.SetValue(QStringLiteral("TigerPort"), 1, QString::number(m_server->port())));
    // Straight to the map server, whatever proxy the machine's environment names.
    gui::ctx().state.UseIEProxySettings = false;
    gui::ctx().state.ProxyServer.clear();
    // A short timeout makes downloads that stall end quickly. Tests that need a real connection
    // raise it to 10000 ms and set it back to 500 ms afterwards.
    gui::frmTigerMapper::setTimeoutForTesting(500);
}

void tst_TigerMaps::cleanup()
{
    m_script = nullptr;
    gui::printDialogHook() = nullptr;
    gui::CloseAllChildren();
    QCoreApplication::processEvents();
    m_window = nullptr;
    gui::messages().clearShown();
}

gui::frmTigerMapper* tst_TigerMaps::openWindow(const QString& zip)
{
    // Sets the current ZIP first, because the menu command opens the window for it. Returns null
    // when the menu entry is missing or disabled.
    gui::SetCurrentZip(zip);
    auto* item = gui::mainWindow()->findChild<QAction*>(QStringLiteral("mnuViewTiger"));
    if (!item || !item->isEnabled())
        return nullptr;
    item->trigger();
    m_window = qobject_cast<gui::frmTigerMapper*>(gui::mainWindow()->findChildWindow(QStringLiteral("frmTigerMapper")));
    return m_window;
}

bool tst_TigerMaps::clickAndWait(const char* button)
{
    // The spy is created before the click. A download can end while the click is still being
    // processed, so a signal already caught counts before the test waits up to 10 s.
    QSignalSpy ended(m_window, &gui::frmTigerMapper::downloadEnded);
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    return !ended.isEmpty() || ended.wait(10000);
}

void tst_TigerMaps::opensForTheCurrentZip()
{
    const qsizetype before = m_server->requests().size();
    QVERIFY(openWindow(QStringLiteral("20001")));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("vellZip Manager TIGER Maps"));
    QVERIFY(child<QLabel>("Label7")->text().startsWith(
        QStringLiteral("TIGER Maps may take a few moments to download depending on server loading and connection "
                       "speed.  Please be patient.")));
    QTRY_VERIFY(!m_window->picture().isNull());
    QTRY_VERIFY(!m_window->downloading());
    QCOMPARE(child<QLineEdit>("txtZip")->text(), QStringLiteral("20001"));
    QCOMPARE(child<QLabel>("lblCity")->text(), QStringLiteral("Washington, DC"));
    QCOMPARE(child<QLineEdit>("txtLat")->text(), QStringLiteral("38.91002"));
    QCOMPARE(child<QLineEdit>("txtLon")->text(), QStringLiteral("-77.018"));
    // Opening the window sends exactly one request, with lat and lon matching the text fields. Its
    // iwd and iht fields equal Picture1's contents rectangle, so the image fills the map area.
    QCOMPARE(m_server->requests().size(), before + 1);
    const QByteArray request = m_server->requests().last();
    QCOMPARE(field(request, "lat"), QByteArray("38.91002"));
    QCOMPARE(field(request, "lon"), QByteArray("-77.018"));
    // The image fills the map area, whose size the request named.
    const QLabel* map = child<QLabel>("Picture1");
    QCOMPARE(field(request, "iwd").toInt(), map->contentsRect().width());
    QCOMPARE(field(request, "iht").toInt(), map->contentsRect().height());
    QCOMPARE(m_window->picture().size(), map->contentsRect().size());
    QCOMPARE(m_window->picture().pixel(3, 3), QColor(QRgb(kMapColour)).rgb());
    QVERIFY(child<QPushButton>("OKButton")->isEnabled());
    QVERIFY(!child<QPushButton>("CancelButton")->isEnabled());
    // The results text counts the OK header plus the GIF bytes the server sent for that size.
    QCOMPARE(gui::mainWindow()->resultsText(),
             QStringLiteral("Bytes Received: %1")
                 .arg(ScriptedMapServer::okHead().size() +
                      ScriptedMapServer::gif87a(map->contentsRect().width(), map->contentsRect().height()).size()));
    QVERIFY(shownTexts().isEmpty());
}

void tst_TigerMaps::panAndZoom()
{
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY(!m_window->picture().isNull() && !m_window->downloading());
    auto* lon = child<QLineEdit>("txtLon");
    auto* wid = child<QLineEdit>("txtWid");
    const double width = wid->text().toDouble();

    // Panning east adds half the view width to the longitude, for example -77.018 + width / 2. The
    // value stays negative, and the request carries exactly the text shown.
    QVERIFY(clickAndWait("cmdPan_6")); // east
    QCOMPARE(lon->text().toDouble(), -77.018 + width / 2);
    QVERIFY(lon->text().startsWith(QLatin1Char('-')));
    QCOMPARE(field(m_server->requests().last(), "lon"), lon->text().toLatin1());
    QVERIFY(clickAndWait("cmdPan_0")); // north: the sign position keeps a blank
    // Panning north leaves a blank in the sign position of a positive latitude, so the field's
    // text starts with a space.
    QVERIFY(child<QLineEdit>("txtLat")->text().startsWith(QLatin1Char(' ')));

    // The main window's slider zooms the active map, once.
    QSlider* slider = gui::mainWindow()->SlZoom();
    qsizetype before = m_server->requests().size();
    QSignalSpy ended(m_window, &gui::frmTigerMapper::downloadEnded);
    // Setting the slider to 20 sets the scale to 20 and the width to 0.3508772, and sends exactly
    // one request.
    slider->setValue(20);
    QVERIFY(ended.wait(10000));
    QCOMPARE(child<QLineEdit>("txtScale")->text(), QStringLiteral("20"));
    QCOMPARE(wid->text(), QStringLiteral("0.3508772"));
    QCOMPARE(m_server->requests().size(), before + 1);

    // Zoom in moves the slider along without a second download.
    before = m_server->requests().size();
    // Zooming in halves the width to scale 10 and moves the slider to 10. The 100 ms wait lets any
    // extra download the slider change might start show up, and there must be none. Command2
    // brings the scale back to 20.
    QVERIFY(clickAndWait("cmdZoomIn"));
    QCOMPARE(child<QLineEdit>("txtScale")->text(), QStringLiteral("10"));
    QCOMPARE(wid->text(), QStringLiteral("0.175438596491228"));
    QCOMPARE(slider->value(), 10);
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), before + 1);
    QVERIFY(clickAndWait("Command2"));
    QCOMPARE(child<QLineEdit>("txtScale")->text(), QStringLiteral("20"));
    QCOMPARE(slider->value(), 20);
}

void tst_TigerMaps::legendAtBottomLeft()
{
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY(!m_window->picture().isNull() && !m_window->downloading());
    // Command1 asks for the legend. The pixels at (0, h-1) and (59, h-20) must be legend, while
    // (60, h-1) and (0, h-21) must be map, which fixes the legend as a 60 by 20 block in the
    // bottom-left corner.
    QVERIFY(clickAndWait("Command1"));
    QVERIFY(m_server->requests().last().contains("&legend=on"));
    const QImage map = m_window->picture();
    const QRgb legend = QColor(QRgb(kLegendColour)).rgb();
    QCOMPARE(map.pixel(0, map.height() - 1), legend);
    QCOMPARE(map.pixel(59, map.height() - 20), legend);
    QCOMPARE(map.pixel(60, map.height() - 1), QColor(QRgb(kMapColour)).rgb());
    QCOMPARE(map.pixel(0, map.height() - 21), QColor(QRgb(kMapColour)).rgb());
    // The next map is a plain map again.
    QVERIFY(clickAndWait("OKButton"));
    QVERIFY(!m_server->requests().last().contains("legend"));
}

void tst_TigerMaps::printAndSave()
{
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY(!m_window->picture().isNull() && !m_window->downloading());
    const QString pdf = m_env.tempPath() + QStringLiteral("map.pdf");
    gui::printDialogHook() = [pdf](QPrintDialog& dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return true;
    };
    QVERIFY(m_window->fPrint());
    // The test polls until the PDF has a size above zero before it checks the header.
    QTRY_VERIFY(QFile(pdf).size() > 0);
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QVERIFY(printed.read(5) == "%PDF-");

    const QString base = m_env.tempPath();
    // fSave keeps a known extension such as .bmp. For "a.b" it appends ".jpg" and writes a JPEG
    // the size of the picture.
    QVERIFY(m_window->fSave(base + QStringLiteral("map.bmp")));
    QCOMPARE(QImageReader(base + QStringLiteral("map.bmp")).format(), QByteArray("bmp"));
    QVERIFY(m_window->fSave(base + QStringLiteral("a.b")));
    QCOMPARE(QImageReader(base + QStringLiteral("a.b.jpg")).format(), QByteArray("jpeg"));
    QCOMPARE(QImage(base + QStringLiteral("a.b.jpg")).size(), m_window->picture().size());
    QVERIFY(shownTexts().isEmpty());
}

// A 401 asks for the password in the dialog; the next request carries it and the map comes.
void tst_TigerMaps::passwordDialog()
{
    // The server keeps answering 401 until a request carries exactly this Proxy-Authorization
    // header. The dialog is then filled with me and pass, with saving turned on.
    m_script = [](int, const QByteArray& request) {
        if (!request.contains("\r\nProxy-Authorization: Basic bWU6cGFzcw==\r\n"))
            return ScriptedMapServer::Reply{
                {"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"maps\"\r\n\r\n"}};
        return ScriptedMapServer::Reply{{ScriptedMapServer::okHead() + ScriptedMapServer::gif87a(30, 20)}};
    };
    int asked = 0;
    QString siteType;
    QString realm;
    whenModal(this, QStringLiteral("dlgPassword"), [&](QWidget* dialog) {
        ++asked;
        siteType = dialog->findChild<QLabel*>(QStringLiteral("lblSiteType"))->text();
        realm = dialog->findChild<QLabel*>(QStringLiteral("lblRealm"))->text();
        dialog->findChild<QLineEdit*>(QStringLiteral("txtUser"))->setText(QStringLiteral("me"));
        dialog->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("pass"));
        dialog->findChild<QCheckBox*>(QStringLiteral("chkSave"))->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY(!m_window->picture().isNull() && !m_window->downloading());
    // The dialog is asked for only once. It is labelled "Site:", and its realm label stays empty
    // even though the server sent a realm.
    QCOMPARE(asked, 1);
    QCOMPARE(siteType, QStringLiteral("Site:"));
    QCOMPARE(realm, QString());
    QCOMPARE(m_window->picture().size(), QSize(30, 20));
    QCOMPARE(gui::ctx().state.ProxyUserId, QStringLiteral("me"));
    app::vellRegMgr reg(gui::settings());
    // The user name is saved under UserID, and Report1 holds a non-empty value different from the
    // typed password.
    QCOMPARE(reg.GetText(QStringLiteral("UserID")), QStringLiteral("me"));
    QVERIFY(!reg.GetText(QStringLiteral("Report1")).isEmpty());
    QVERIFY(reg.GetText(QStringLiteral("Report1")) != QStringLiteral("pass"));
    QVERIFY(shownTexts().isEmpty());
    // Clears the credentials kept in the app state so later tests do not send them.
    gui::ctx().state.ProxyUserId.clear();
    gui::ctx().state.ProxyPassword.clear();
}

// A challenge that is not Basic (or none at all, as on a 404) is refused and the download stops.
void tst_TigerMaps::challengeNotBasic_data()
{
    // An NTLM challenge and a plain 404 must both give the same two messages, the first one with
    // style 0, and the OK button must be enabled again.
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("NTLM proxy") << QByteArray(
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n");
    QTest::newRow("404") << QByteArray("HTTP/1.0 404 Not Found\r\n\r\n");
}
void tst_TigerMaps::challengeNotBasic()
{
    QFETCH(QByteArray, answer);
    m_script = [answer](int, const QByteArray&) { return ScriptedMapServer::Reply{{answer}}; };
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY(shownTexts().size() == 2);
    QTRY_VERIFY(!m_window->downloading());
    QCOMPARE(shownTexts(),
             (QStringList{QStringLiteral("Unable to connect to NTLM Proxy"), QStringLiteral("Map download cancelled.")}));
    QCOMPARE(gui::messages().shown().first().style, 0);
    QVERIFY(child<QPushButton>("OKButton")->isEnabled());
}

// Closing the window mid-download stops the download; nothing is shown.
void tst_TigerMaps::closeDuringDownload()
{
    // The script sends only the OK header, and the test checks that the download is still running
    // when the window is closed.
    m_script = [](int, const QByteArray&) { return ScriptedMapServer::Reply{{ScriptedMapServer::okHead()}, false}; };
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY(m_window->downloading());
    QVERIFY(child<QPushButton>("CancelButton")->isEnabled());
    QVERIFY(!child<QPushButton>("OKButton")->isEnabled());
    m_window->parentWidget()->close();
    QTRY_VERIFY(gui::mainWindow()->findChildWindow(QStringLiteral("frmTigerMapper")) == nullptr);
    m_window = nullptr;
    // Waits 700 ms, longer than the 500 ms timeout, so a timeout firing after the close would have
    // time to show a message.
    QTest::qWait(700);
    QVERIFY(shownTexts().isEmpty());
}

// Through squid with Basic authentication: the password is asked for once and the map comes;
// the next map goes with the same credentials, without asking.
void tst_TigerMaps::throughSquidAsksOnce()
{
    // Skipped when no squid program is found. Otherwise squid starts with Basic authentication for
    // one user and realm, and the app state is pointed at it as the proxy.
    if (SquidProxy::program().isEmpty())
        QSKIP("squid is not installed");
    SquidProxy squid;
    QVERIFY2(squid.start(QStringLiteral("mapuser"), QStringLiteral("s3cret"), QStringLiteral("Map proxy")),
             qPrintable(squid.error()));
    app::AppState& state = gui::ctx().state;
    state.ProxyServer = QStringLiteral("127.0.0.1");
    state.ProxyPortNumber = squid.port();
    // Puts back the proxy address, port and credentials on every exit so later tests go straight
    // to the loopback server again.
    const auto restore = qScopeGuard([&state] {
        state.ProxyServer.clear();
        state.ProxyPortNumber = 0;
        state.ProxyUserId.clear();
        state.ProxyPassword.clear();
    });
    gui::frmTigerMapper::setTimeoutForTesting(10000);
    const auto timeout = qScopeGuard([] { gui::frmTigerMapper::setTimeoutForTesting(500); });
    int asked = 0;
    QString siteType;
    QString site;
    QString realm;
    whenModal(this, QStringLiteral("dlgPassword"), [&](QWidget* dialog) {
        ++asked;
        siteType = dialog->findChild<QLabel*>(QStringLiteral("lblSiteType"))->text();
        site = dialog->findChild<QLabel*>(QStringLiteral("lblSite"))->text();
        realm = dialog->findChild<QLabel*>(QStringLiteral("lblRealm"))->text();
        dialog->findChild<QLineEdit*>(QStringLiteral("txtUser"))->setText(QStringLiteral("mapuser"));
        dialog->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("s3cret"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    const qsizetype before = m_server->requests().size();
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->picture().isNull(), 20000);
    QTRY_VERIFY(!m_window->downloading());
    QVERIFY2(shownTexts().isEmpty(), qPrintable(shownTexts().join(QLatin1Char('|'))));
    QCOMPARE(asked, 1);
    // A proxy challenge is shown as "Firewall:" with the proxy's address and squid's realm. Each
    // map reaches the map server only once, and panning reuses the credentials without asking
    // again.
    QCOMPARE(siteType, QStringLiteral("Firewall:"));
    QCOMPARE(site, QStringLiteral("127.0.0.1"));
    QCOMPARE(realm, QStringLiteral("Map proxy"));
    QCOMPARE(m_server->requests().size(), before + 1);
    QVERIFY(clickAndWait("cmdPan_4"));
    QCOMPARE(asked, 1);
    QCOMPARE(m_server->requests().size(), before + 2);
    QVERIFY(shownTexts().isEmpty());
}

// With nothing listening on the local map port, the program starts its own map server and
// shows the map it draws.
void tst_TigerMaps::realMapServerStartedOnDemand()
{
#ifndef VELLZIP_MAPSERVER_PATH
    // Skipped unless the build defines the map server's path.
    QSKIP("the map server is not built");
#else
    qputenv("VELLZIP_MAPSERVER", VELLZIP_MAPSERVER_PATH);
    app::vellRegMgr reg(gui::settings());
    // Points TigerPort at a loopback port where nothing listens, so the program has to start the
    // server named by VELLZIP_MAPSERVER. The guard puts back the scripted server's port and the
    // 500 ms timeout.
    QVERIFY(reg.SetValue(QStringLiteral("TigerPort"), 1, QString::number(closedLoopbackPort())));
    gui::frmTigerMapper::setTimeoutForTesting(10000);
    const auto restore = qScopeGuard([this] {
        app::vellRegMgr r(gui::settings());
        r.SetValue(QStringLiteral("TigerPort"), 1, QString::number(m_server->port()));
        gui::frmTigerMapper::setTimeoutForTesting(500);
    });
    QVERIFY(openWindow(QStringLiteral("20001")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->picture().isNull(), 20000);
    QTRY_VERIFY(!m_window->downloading());
    QVERIFY2(shownTexts().isEmpty(), qPrintable(shownTexts().join(QLatin1Char('|'))));
    const QImage map = m_window->picture();
    QCOMPARE(map.size(), m_window->findChild<QLabel*>(QStringLiteral("Picture1"))->contentsRect().size());
    // A drawn map, not one flat colour.
    QSet<QRgb> colours;
    for (int y = 0; y < map.height(); y += 7)
        for (int x = 0; x < map.width(); x += 7)
            colours.insert(map.pixel(x, y));
    QVERIFY(colours.size() > 2);
    map.save(m_env.tempPath() + QStringLiteral("real-map.png"));
    // The legend comes from the same server.
    QVERIFY(clickAndWait("Command1"));
    QVERIFY(shownTexts().isEmpty());
#endif
}

QTEST_MAIN(tst_TigerMaps)
#include "tst_tigermaps.moc"
