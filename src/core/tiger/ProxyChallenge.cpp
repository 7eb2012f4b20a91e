/*
 * Parses an HTTP answer head for the network password dialog. It reads the status code, the
 * authentication scheme of a site (401) or proxy, and the realm of a Basic challenge. Header names
 * are found by plain substring search for CR LF plus the name, in exact case.
 */
#include "core/tiger/ProxyChallenge.h"

#include "core/common/Cp1252.h"
#include "core/common/Formats.h"

namespace vz::tiger {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Where the value of the first header line that starts with name begins, or -1.
qsizetype headerValue(const QString& head, QLatin1String name)
{
    // Searching for CR LF plus the name means only a header after the first line can match. The
    // value starts after the two line-break characters and the name.
    const qsizetype at = head.indexOf(kCrLf + name);
    return at < 0 ? -1 : at + 2 + name.size();
}

} // namespace

int GetStatusCode(const QString& head)
{
    const qsizetype blank = head.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return 0;
    // Example: in "HTTP/1.0 407 Proxy ...", the first blank is at 8, so characters 9 to 11 give
    // "407".
    const QString code = head.mid(blank + 1, 3);
    if (!fmt::isNumeric(code))
        return 0;
    return fmt::roundToInt32(fmt::numericValue(code)).value_or(0);
}

QString GetWwwScheme(const QString& head)
{
    const qsizetype start = headerValue(head, QLatin1String("WWW-Authenticate: "));
    if (start < 0)
        return {};
    qsizetype end = start;
    // The scheme stops at a blank or a line break, so "Basic realm=..." gives "Basic".
    while (end < head.size() && head[end] != QLatin1Char(' ') && head[end] != QLatin1Char('\r') &&
           head[end] != QLatin1Char('\n'))
        ++end;
    return head.mid(start, end - start);
}

QString GetProxyChallenge(const QString& head)
{
    const qsizetype start = headerValue(head, QLatin1String("Proxy-Authenticate: "));
    if (start < 0)
        return {};
    const qsizetype end = head.indexOf(kCrLf, start);
    return end < 0 ? head.mid(start) : head.mid(start, end - start);
}

QString GetRealm(const QString& challenge)
{
    const qsizetype equals = challenge.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QString realm = challenge.mid(equals + 1);
    if (realm.startsWith(QLatin1Char('"'))) {
        realm.remove(0, 1);
        // Example: 'Basic realm="Squid", charset=x' leaves '"Squid", charset=x' after the "=". The
        // quote is then dropped and the text is cut at the closing quote, giving "Squid".
        if (const qsizetype close = realm.indexOf(QLatin1Char('"')); close >= 0)
            return realm.left(close);
    }
    if (realm.endsWith(kCrLf))
        realm.chop(2);
    if (realm.endsWith(QLatin1Char('"')))
        realm.chop(1);
    return realm;
}

PasswordChallenge readPasswordChallenge(const QString& head)
{
    PasswordChallenge c;
    c.statusCode = GetStatusCode(head);
    if (c.statusCode == 401) {
        c.siteType = QStringLiteral("Site:");
        c.scheme = GetWwwScheme(head);
    } else if (c.statusCode == 403) {
        c.siteType = QStringLiteral("Firewall:");
        // A 403 answer carries no challenge line, so BASIC is assumed. Its realm comes out empty
        // because "BASIC" has no "=".
        c.scheme = QStringLiteral("BASIC");
    } else {
        c.siteType = QStringLiteral("Firewall:");
        c.scheme = GetProxyChallenge(head);
    }
    // Only the first five characters are compared, in upper case, so both "Basic realm=..." and
    // "BASIC" count, while "NTLM ..." does not.
    c.basic = cp1252::upper(QStringView(c.scheme).left(5)) == QLatin1String("BASIC");
    if (c.basic)
        c.realm = GetRealm(c.scheme);
    return c;
}

} // namespace vz::tiger
