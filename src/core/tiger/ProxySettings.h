#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace vz::app {
struct AppState;
}

namespace vz::tiger {

/// Where map requests go first. An empty host means no proxy: the request goes straight to the
/// map server.
struct ProxySettings
{
    QString host;
    qint32 port = 0;

    bool inUse() const { return !host.isEmpty(); }
    bool operator==(const ProxySettings&) const = default;
};

/// The desktop's own proxy settings in the form the program reads them: an on/off flag and a
/// server text ("host:port", a bare host, or a list such as "http=host:3128;https=host:3129").
struct SystemProxySettings
{
    bool ProxyEnable = false;
    QString ProxyServer;
};

/// The desktop's proxy on Linux: the http_proxy variable, else HTTP_PROXY. Enabled when either is
/// set; the server text is its "host:port" with any scheme ("http://"), user part ("user:pw@")
/// and path ("/") removed, so "http://u:p@proxy.lan:3128/" gives "proxy.lan:3128".
SystemProxySettings systemProxySettings(const QProcessEnvironment& env);

/// Host and port from the desktop's settings: none when not enabled or when the server text
/// (its "http=" entry when it holds one) is empty; else the text before ":" and the rounded
/// number after it, port 80 when there is no ":". A bracketed IPv6 host ("[::1]:3128") keeps its
/// colons. A port that is no 32-bit number reads as 0.
ProxySettings proxyFromSystemSettings(const SystemProxySettings& system);

/// Whether the desktop's settings exempt host from the proxy: no_proxy (else NO_PROXY) lists
/// names separated by commas; "*" exempts every host, and a name exempts itself and its
/// subdomains ("example.org" or ".example.org" exempts "maps.example.org"), letter case
/// ignored, a ":port" after a name ignored. Empty host: never exempt.
bool exemptFromProxy(const QString& host, const QProcessEnvironment& env);

/// The proxy for a map download to mapHost: with useDesktopSettings false the program's own
/// options as they are, else the desktop's (proxyFromSystemSettings of systemProxySettings(env)),
/// none when the desktop exempts mapHost.
ProxySettings GetProxySettings(bool useDesktopSettings, const QString& proxyHost, qint32 proxyPort,
                               const QProcessEnvironment& env, const QString& mapHost = QString());

/// The same from the application state (UseIEProxySettings, ProxyServer, ProxyPortNumber).
ProxySettings GetProxySettings(const app::AppState& state, const QProcessEnvironment& env,
                               const QString& mapHost = QString());

/// What a request says about who sends it. Both must be non-empty for a request to carry them.
struct Credentials
{
    QString userId;
    QString password;

    bool complete() const { return !userId.isEmpty() && !password.isEmpty(); }
};

/// Credentials of a first request: the proxy user ID and password of the state when a proxy is
/// in use, none when the request goes straight to the map server.
Credentials requestCredentials(const ProxySettings& proxy, const app::AppState& state);

} // namespace vz::tiger
