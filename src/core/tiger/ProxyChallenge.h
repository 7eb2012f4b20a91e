#pragma once

#include <QString>

/// Reading an answer head that asks for credentials. The head is the answer's text up to its
/// image (one character per byte), lines ended by CR LF.
namespace vz::tiger {

/// The three characters after the head's first blank when they form a number, else 0 (also
/// when the head has no blank). "HTTP/1.0 407 Proxy ..." -> 407.
int GetStatusCode(const QString& head);

/// The word after the first CR LF "WWW-Authenticate: " (exact case): up to the next blank, or
/// to the end of that line when no blank follows on it. Empty when the head has no such line.
QString GetWwwScheme(const QString& head);

/// The rest of the line after the first CR LF "Proxy-Authenticate: " (exact case), or to the end
/// of the head when that line has no CR LF. Empty when the head has no such line.
QString GetProxyChallenge(const QString& head);

/// The realm of a challenge: empty without "="; else the text after the first "=", one leading
/// double quote dropped, a trailing CR LF dropped, then one trailing double quote dropped. A
/// quoted realm ends at its closing quote, so parameters after it (", charset=...") are not
/// shown as part of it. 'Basic realm="Squid"' -> 'Squid'.
QString GetRealm(const QString& challenge);

/// What the network password dialog shows for an answer head, and whether it may answer at all.
struct PasswordChallenge
{
    int statusCode = 0;
    QString siteType;   ///< "Site:" for 401, else "Firewall:"
    QString scheme;     ///< the WWW-Authenticate word (401), "BASIC" (403), else the Proxy-Authenticate line
    bool basic = false; ///< the scheme's first five characters are "BASIC" in upper case
    QString realm;      ///< GetRealm of the scheme text when basic (empty for 401)
};

/// The dialog's reading of the head. When basic is false the dialog shows
/// kNotBasicChallengeText and closes as cancelled.
PasswordChallenge readPasswordChallenge(const QString& head);

inline const QString kNotBasicChallengeText = QStringLiteral("Unable to connect to NTLM Proxy");

} // namespace vz::tiger
