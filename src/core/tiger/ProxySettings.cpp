/*
 * Decides which HTTP proxy, if any, a map request goes through, and which credentials go with it.
 * With desktop settings, the proxy comes from the http_proxy or HTTP_PROXY environment variable,
 * unless the map host matches the no_proxy list. Otherwise the configured host and port are used
 * as they stand. Parsing takes two steps: systemProxySettings reduces the URL to host and port
 * text, then proxyFromSystemSettings splits that text into host and port.
 */
#include "core/tiger/ProxySettings.h"

#include "core/app/AppState.h"
#include "core/common/Formats.h"

namespace vz::tiger {

namespace {

// The number after the host's ":"; the port of a proxy that names none is 80.
qint32 portValue(QStringView text)
{
    // Text that is not numeric, or out of the 32-bit range, gives 0.
    return fmt::roundToInt32(fmt::numericValue(text)).value_or(0);
}

} // namespace

SystemProxySettings systemProxySettings(const QProcessEnvironment& env)
{
    // The lower-case name wins when both are set. When neither is set, the settings come back
    // disabled.
    const QString name =
        env.contains(QStringLiteral("http_proxy")) ? QStringLiteral("http_proxy") : QStringLiteral("HTTP_PROXY");
    if (!env.contains(name))
        return {};
    QString server = fmt::trimBlanks(env.value(name));
    if (const qsizetype scheme = server.indexOf(QLatin1String("://")); scheme >= 0)
        server.remove(0, scheme + 3);
    if (const qsizetype path = server.indexOf(QLatin1Char('/')); path >= 0)
        server.truncate(path);
    if (const qsizetype user = server.lastIndexOf(QLatin1Char('@')); user >= 0)
        server.remove(0, user + 1);
    return {true, server};
}

ProxySettings proxyFromSystemSettings(const SystemProxySettings& system)
{
    if (!system.ProxyEnable)
        return {};
    QString s = system.ProxyServer;
    // The per-protocol form "http=proxy:8080;https=..." keeps only the http entry up to ";",
    // giving "proxy:8080".
    if (const qsizetype g = s.indexOf(QLatin1String("http=")); g >= 0) {
        const qsizetype h = s.indexOf(QLatin1Char(';'), g);
        s = h < 0 ? s.mid(g + 5) : s.mid(g + 5, h - (g + 5));
    }
    if (s.isEmpty())
        return {};
    if (s.startsWith(QLatin1Char('['))) {
        // Example: "[::1]:3128" gives host "::1" and port 3128. A bracketed host with no port
        // after it gets 80.
        if (const qsizetype close = s.indexOf(QLatin1Char(']')); close > 0) {
            const QStringView rest = QStringView(s).mid(close + 1);
            return {s.mid(1, close - 1), rest.startsWith(QLatin1Char(':')) ? portValue(rest.mid(1)) : 80};
        }
    }
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {s, 80};
    // Only the second piece counts when the text holds further colons.
    const qsizetype next = s.indexOf(QLatin1Char(':'), colon + 1);
    // Example: "proxy:8080:x" gives port text "8080".
    const QStringView port = QStringView(s).mid(colon + 1, next < 0 ? -1 : next - colon - 1);
    return {s.left(colon), portValue(port)};
}

bool exemptFromProxy(const QString& host, const QProcessEnvironment& env)
{
    if (host.isEmpty())
        return false;
    const QString list = env.contains(QStringLiteral("no_proxy")) ? env.value(QStringLiteral("no_proxy"))
                                                                  : env.value(QStringLiteral("NO_PROXY"));
    // Each entry is trimmed, and an entry of "*" exempts every host.
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString name = item.trimmed();
        if (name == QLatin1String("*"))
            return true;
        if (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        // A port after a name, but not the colons of a bare IPv6 address.
        if (name.startsWith(QLatin1Char('['))) {
            const qsizetype close = name.indexOf(QLatin1Char(']'));
            name = close > 0 ? name.mid(1, close - 1) : QString();
        } else if (name.count(QLatin1Char(':')) == 1) {
            name.truncate(name.indexOf(QLatin1Char(':')));
        }
        if (name.isEmpty())
            continue;
        // Matching is case-insensitive, on the whole name or on a suffix that follows a dot. So
        // "corp" matches "a.corp" but not "acorp".
        if (host.compare(name, Qt::CaseInsensitive) == 0 ||
            (host.size() > name.size() && host.endsWith(name, Qt::CaseInsensitive) &&
             host.at(host.size() - name.size() - 1) == QLatin1Char('.')))
            return true;
    }
    return false;
}

ProxySettings GetProxySettings(bool useDesktopSettings, const QString& proxyHost, qint32 proxyPort,
                               const QProcessEnvironment& env, const QString& mapHost)
{
    // Explicitly configured proxy settings are used without consulting no_proxy.
    if (!useDesktopSettings)
        return {proxyHost, proxyPort};
    if (exemptFromProxy(mapHost, env))
        return {};
    return proxyFromSystemSettings(systemProxySettings(env));
}

ProxySettings GetProxySettings(const app::AppState& state, const QProcessEnvironment& env, const QString& mapHost)
{
    return GetProxySettings(state.UseIEProxySettings, state.ProxyServer, state.ProxyPortNumber, env, mapHost);
}

Credentials requestCredentials(const ProxySettings& proxy, const app::AppState& state)
{
    // When no proxy is in use, the credentials are empty, so GetMap sends no Proxy-Authorization
    // line.
    if (!proxy.inUse())
        return {};
    return {state.ProxyUserId, state.ProxyPassword};
}

} // namespace vz::tiger
