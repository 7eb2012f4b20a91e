/*
 * Tests the pieces that choose and answer proxy authentication: Base64 encoding of credential text
 * through the single-byte code page, picking a proxy from the program's own options, the desktop's
 * environment variables or system proxy text, exemptions from no_proxy, which stored credentials a
 * request carries, and reading status codes and challenges from a response head. Environments are
 * built from explicit NAME=value lists, not taken from the process, so results do not depend on
 * the machine running the tests. Each data function feeds rows to the test of the same name.
 */
#include "core/tiger/Base64.h"
#include "core/tiger/ProxyChallenge.h"
#include "core/tiger/ProxySettings.h"

#include "core/app/AppState.h"
#include "core/common/Cp1252.h"

#include <QTest>

using namespace vz;
using namespace vz::tiger;

// Needed so ProxySettings can be a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(vz::tiger::ProxySettings)

namespace {

// Starts from an empty environment, so only the given pairs are visible; each pair is split at its
// first '=', leaving any later '=' in the value.
QProcessEnvironment environment(const QStringList& pairs)
{
    QProcessEnvironment env;
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return env;
}

} // namespace

class TestProxyAuth : public QObject
{
    Q_OBJECT

private slots:
    void base64_data();
    void base64();
    void base64AgreesWithStandard();
    void getProxySettings_data();
    void getProxySettings();
    void exemptHosts_data();
    void exemptHosts();
    void systemProxyServerText_data();
    void systemProxyServerText();
    void credentials();
    void statusCode_data();
    void statusCode();
    void passwordChallenge_data();
    void passwordChallenge();
    void challengeLines();
};

void TestProxyAuth::base64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    // Three bytes give four characters with no padding, two give one '=', and one gives two.
    QTest::newRow("three") << "abc" << "YWJj";
    QTest::newRow("two") << "ab" << "YWI=";
    QTest::newRow("one") << "a" << "YQ==";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("credentials") << "Aladdin:open sesame" << "QWgmTVQrizupeAZnTFYvy4DjXS==";
    // Characters become single bytes before encoding, so these two characters are two bytes and
    // get one pad.
    QTest::newRow("high bits") << QString(QChar(0xff)) + QChar(0xfe) << "//4=";
    // The code page's byte, not UTF-8 ("w6k=" would be UTF-8 for é).
    QTest::newRow("code page letter") << QString::fromUtf8("é") << "6Q==";
    QTest::newRow("euro sign") << QString::fromUtf8("€") << "gA==";
    // A character the code page cannot hold still becomes a single byte, so the output is two
    // characters plus padding.
    QTest::newRow("outside the code page") << QString::fromUtf8("Ω") << "Pw==";
}

void TestProxyAuth::base64()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(Base64Encode(text), encoded);
}

void TestProxyAuth::base64AgreesWithStandard()
{
    // Every byte value in every position of a group, and a text far beyond 32,765 characters:
    // no line breaks, nothing cut.
    QString all;
    // One character for each code-page byte value, 256 in all.
    for (int b = 0; b < 256; ++b)
        all += cp1252::toChar(static_cast<unsigned char>(b));
    // Dropping one or two leading characters moves every byte through each of the three positions
    // of a Base64 group; the 160-fold repeat, 40,960 characters, checks that long input is neither
    // wrapped nor cut, against QByteArray::toBase64, which adds no line breaks.
    for (const QString& text : {all, all.mid(1), all.mid(2), all.repeated(160)}) {
        const QByteArray bytes = cp1252::encode(text);
        // Confirms each character encodes to exactly one byte, so the reference is computed on the
        // same bytes.
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(Base64Encode(text), QString::fromLatin1(bytes.toBase64()));
    }
}

void TestProxyAuth::getProxySettings_data()
{
    QTest::addColumn<bool>("useDesktop");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<ProxySettings>("expected");

    const QStringList proxyEnv{QStringLiteral("http_proxy=envproxy:3128")};
    // With the own options chosen, the environment is ignored and an empty host means no proxy.
    QTest::newRow("own options") << false << "proxy.lan" << 8080 << proxyEnv << ProxySettings{"proxy.lan", 8080};
    QTest::newRow("own options, no proxy") << false << "" << 0 << proxyEnv << ProxySettings{};
    // With desktop settings chosen, the own options are ignored and only http_proxy counts.
    QTest::newRow("desktop, no variable") << true << "proxy.lan" << 8080 << QStringList() << ProxySettings{};
    QTest::newRow("host and port") << true << "" << 0 << QStringList{"http_proxy=squid.lan:8080"}
                                   << ProxySettings{"squid.lan", 8080};
    // A missing port defaults to 80; the URL form drops scheme, user info and path.
    QTest::newRow("bare host") << true << "" << 0 << QStringList{"http_proxy=squid.lan"}
                               << ProxySettings{"squid.lan", 80};
    QTest::newRow("URL form") << true << "" << 0 << QStringList{"HTTP_PROXY=http://user:pw@squid.lan:3128/"}
                              << ProxySettings{"squid.lan", 3128};
    // The lower-case name wins over HTTP_PROXY when both are set.
    QTest::newRow("lower case first") << true << "" << 0
                                      << QStringList{"HTTP_PROXY=upper:1", "http_proxy=lower:2"}
                                      << ProxySettings{"lower", 2};
    QTest::newRow("set but empty") << true << "" << 0 << QStringList{"http_proxy="} << ProxySettings{};
    // IPv6 brackets are removed from the host.
    QTest::newRow("IPv6") << true << "" << 0 << QStringList{"http_proxy=http://[::1]:3128"}
                          << ProxySettings{"::1", 3128};
}

void TestProxyAuth::getProxySettings()
{
    QFETCH(bool, useDesktop);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QStringList, env);
    QFETCH(ProxySettings, expected);
    QCOMPARE(GetProxySettings(useDesktop, host, port, environment(env)), expected);

    app::AppState state;
    state.UseIEProxySettings = useDesktop;
    state.ProxyServer = host;
    state.ProxyPortNumber = port;
    // The AppState overload must agree with the explicit one when fed the same values.
    QCOMPARE(GetProxySettings(state, environment(env)), expected);
}

void TestProxyAuth::exemptHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("exempt");
    // Entries are comma-separated and trimmed; a leading dot matches the domain and any subdomain,
    // case-insensitively; a port on an entry is ignored, and a bracketed IPv6 entry matches the
    // bare address.
    const QStringList list{QStringLiteral("no_proxy=localhost, 127.0.0.1,.example.org,maps.lan:8123,[::1]:80")};
    QTest::newRow("listed") << "127.0.0.1" << list << true;
    QTest::newRow("blank after comma") << "localhost" << list << true;
    QTest::newRow("subdomain") << "tiger.example.org" << list << true;
    QTest::newRow("domain itself") << "EXAMPLE.org" << list << true;
    QTest::newRow("port ignored") << "maps.lan" << list << true;
    QTest::newRow("IPv6") << "::1" << list << true;
    // Matching needs a dot boundary: badexample.org does not end in .example.org.
    QTest::newRow("suffix only") << "badexample.org" << list << false;
    QTest::newRow("not listed") << "127.0.0.2" << list << false;
    QTest::newRow("no list") << "localhost" << QStringList() << false;
    // An asterisk exempts every host except an empty one, and no_proxy takes precedence over
    // NO_PROXY.
    QTest::newRow("everything") << "anything" << QStringList{"NO_PROXY=*"} << true;
    QTest::newRow("lower case first") << "a.lan" << QStringList{"NO_PROXY=a.lan", "no_proxy=b.lan"} << false;
    QTest::newRow("no host") << "" << QStringList{"no_proxy=*"} << false;
}

void TestProxyAuth::exemptHosts()
{
    QFETCH(QString, host);
    QFETCH(QStringList, env);
    QFETCH(bool, exempt);
    QCOMPARE(exemptFromProxy(host, environment(env)), exempt);

    // An exempt map host goes direct with the desktop's settings; the own options still apply.
    const QProcessEnvironment withProxy = environment(env << QStringLiteral("http_proxy=squid.lan:3128"));
    // env gets http_proxy appended, so the desktop path would use a proxy; an exempt host turns it
    // off, while the own options keep their proxy regardless.
    QCOMPARE(GetProxySettings(true, QString(), 0, withProxy, host).inUse(), !exempt);
    QCOMPARE(GetProxySettings(false, QStringLiteral("own.lan"), 8080, withProxy, host),
             (ProxySettings{"own.lan", 8080}));
}

void TestProxyAuth::systemProxyServerText_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("server");
    QTest::addColumn<ProxySettings>("expected");
    // A disabled system setting gives no proxy whatever the text.
    QTest::newRow("disabled") << false << "squid.lan:8080" << ProxySettings{};
    QTest::newRow("host and port") << true << "squid.lan:8080" << ProxySettings{"squid.lan", 8080};
    QTest::newRow("bare host") << true << "squid.lan" << ProxySettings{"squid.lan", 80};
    QTest::newRow("empty") << true << "" << ProxySettings{};
    // A protocol=host:port list yields the http entry wherever it stands.
    QTest::newRow("list") << true << "ftp=f.lan:21;http=squid.lan:3128;https=s.lan:443"
                          << ProxySettings{"squid.lan", 3128};
    QTest::newRow("list, last entry") << true << "https=s.lan:443;http=squid.lan:3128"
                                      << ProxySettings{"squid.lan", 3128};
    // Port text is read as a number and rounded; an empty port gives 0, as does one too large for
    // a port.
    QTest::newRow("port rounds") << true << "squid.lan:8080.4" << ProxySettings{"squid.lan", 8080};
    QTest::newRow("empty port") << true << "squid.lan:" << ProxySettings{"squid.lan", 0};
    QTest::newRow("port too large") << true << "squid.lan:99999999999" << ProxySettings{"squid.lan", 0};
}

void TestProxyAuth::systemProxyServerText()
{
    QFETCH(bool, enabled);
    QFETCH(QString, server);
    QFETCH(ProxySettings, expected);
    QCOMPARE(proxyFromSystemSettings(SystemProxySettings{enabled, server}), expected);
}

void TestProxyAuth::credentials()
{
    app::AppState state;
    state.ProxyUserId = QStringLiteral("alice");
    state.ProxyPassword = QStringLiteral("s3cret");
    // The stored user and password are attached only when a proxy is in use; without one the
    // credentials come back empty and incomplete.
    const Credentials viaProxy = requestCredentials(ProxySettings{"squid.lan", 3128}, state);
    QCOMPARE(viaProxy.userId, QStringLiteral("alice"));
    QCOMPARE(viaProxy.password, QStringLiteral("s3cret"));
    QVERIFY(viaProxy.complete());
    QVERIFY(!requestCredentials(ProxySettings{}, state).complete());
    QVERIFY(requestCredentials(ProxySettings{}, state).userId.isEmpty());
}

void TestProxyAuth::statusCode_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("code");
    // The code is the number after the first blank; with no blank or no number the result is 0,
    // and a short number such as 40 is not rejected.
    QTest::newRow("407") << "HTTP/1.0 407 Proxy Authentication Required\r\n" << 407;
    QTest::newRow("200") << "HTTP/1.1 200 OK" << 200;
    QTest::newRow("no blank") << "HTTP/1.0" << 0;
    QTest::newRow("not a number") << "HTTP/1.0 abc" << 0;
    QTest::newRow("short") << "HTTP/1.0 40" << 40;
}

void TestProxyAuth::statusCode()
{
    QFETCH(QString, head);
    QFETCH(int, code);
    QCOMPARE(GetStatusCode(head), code);
}

void TestProxyAuth::passwordChallenge_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("siteType");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("basic");
    QTest::addColumn<QString>("realm");

    // Any code other than 401 is labelled Firewall:. For 407 the scheme is the whole
    // Proxy-Authenticate value and the realm is read from it.
    QTest::newRow("squid 407")
        << "HTTP/1.1 407 Proxy Authentication Required\r\nServer: squid\r\n"
           "Proxy-Authenticate: Basic realm=\"Squid proxy\"\r\nConnection: close\r\n\r\n"
        << 407 << "Firewall:" << "Basic realm=\"Squid proxy\"" << true << "Squid proxy";
    // For 401 only the first word of WWW-Authenticate is kept, so the realm comes out empty.
    QTest::newRow("401 site") << "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"maps\"\r\n\r\n"
                              << 401 << "Site:" << "Basic" << true << "";
    QTest::newRow("401 not basic") << "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Negotiate\r\n\r\n" << 401
                                   << "Site:" << "Negotiate" << false << "";
    // 403 carries no header, yet reports the BASIC scheme and counts as Basic.
    QTest::newRow("403") << "HTTP/1.0 403 Forbidden\r\n\r\n" << 403 << "Firewall:" << "BASIC" << true << "";
    // A scheme other than Basic, compared case-insensitively, sets basic to false.
    QTest::newRow("NTLM") << "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n" << 407
                          << "Firewall:" << "NTLM" << false << "";
    QTest::newRow("lower case scheme, bare realm")
        << "HTTP/1.1 407 Auth\r\nProxy-Authenticate: basic realm=office\r\n\r\n" << 407 << "Firewall:"
        << "basic realm=office" << true << "office";
    // A quoted realm stops at its closing quote, so the charset parameter is left out.
    QTest::newRow("realm with charset")
        << "HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"a b\", charset=\"UTF-8\"\r\n\r\n" << 407
        << "Firewall:" << "Basic realm=\"a b\", charset=\"UTF-8\"" << true << "a b";
    QTest::newRow("404 without challenge") << "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n" << 404
                                           << "Firewall:" << "" << false << "";
    // Header names are matched case-sensitively: the lower-case proxy-authenticate is not found,
    // leaving the scheme empty.
    QTest::newRow("header name case") << "HTTP/1.1 407 Auth\r\nproxy-authenticate: Basic realm=x\r\n\r\n" << 407
                                      << "Firewall:" << "" << false << "";
}

void TestProxyAuth::passwordChallenge()
{
    QFETCH(QString, head);
    const PasswordChallenge c = readPasswordChallenge(head);
    QTEST(c.statusCode, "code");
    QTEST(c.siteType, "siteType");
    QTEST(c.scheme, "scheme");
    QTEST(c.basic, "basic");
    QTEST(c.realm, "realm");
}

void TestProxyAuth::challengeLines()
{
    // The challenge runs to the end of a head cut short; the scheme word ends at its line.
    QCOMPARE(GetProxyChallenge(QStringLiteral("HTTP/1.1 407 X\r\nProxy-Authenticate: Basic realm=\"r\"")),
             QStringLiteral("Basic realm=\"r\""));
    // The scheme ends at its CRLF, so the following Server line is not taken in.
    QCOMPARE(GetWwwScheme(QStringLiteral("HTTP/1.0 401 X\r\nWWW-Authenticate: Basic\r\nServer: s x\r\n")),
             QStringLiteral("Basic"));
    // With no realm= the realm is empty; unquoted it runs to the line end, and an unclosed quote
    // runs to the end of the text.
    QCOMPARE(GetRealm(QStringLiteral("Basic")), QString());
    QCOMPARE(GetRealm(QStringLiteral("Basic realm=\"r\"\r\n")), QStringLiteral("r"));
    QCOMPARE(GetRealm(QStringLiteral("Basic realm=r\r\n")), QStringLiteral("r"));
    QCOMPARE(GetRealm(QStringLiteral("Basic realm=\"open")), QStringLiteral("open"));
    // Pins the text of the message shown for challenges that are not Basic.
    QCOMPARE(kNotBasicChallengeText, QStringLiteral("Unable to connect to NTLM Proxy"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestProxyAuth)
#include "tst_proxyauth.moc"
