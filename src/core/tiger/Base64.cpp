/*
 * Encodes text as Base64 after turning it into single-byte code page bytes. Each group of three
 * bytes gives four alphabet characters, and one or two leftover bytes are padded with "=".
 */
#include "core/tiger/Base64.h"

#include "core/common/Cp1252.h"

namespace vz::tiger {

QString Base64Encode(const QString& text)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const QByteArray bytes = cp1252::encode(text);
    const qsizetype whole = bytes.size() - bytes.size() % 3;
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const auto put = [&out](unsigned index) { out += QLatin1Char(kAlphabet[index & 63U]); };
    // Each group packs 24 bits into four 6-bit indexes; for "abc" (97, 98, 99) the indexes are 24,
    // 22, 9 and 35.
    for (qsizetype i = 0; i < whole; i += 3) {
        const unsigned b1 = at(i), b2 = at(i + 1), b3 = at(i + 2);
        put(b1 / 4);
        put((b1 % 4) * 16 + b2 / 16);
        put((b2 % 16) * 4 + b3 / 64);
        put(b3 % 64);
    }
    const qsizetype rest = bytes.size() - whole;
    // Two leftover bytes give three characters and one "=": "ab" becomes "YWI=".
    if (rest == 2) {
        const unsigned b1 = at(whole), b2 = at(whole + 1);
        put(b1 / 4);
        put((b1 % 4) * 16 + b2 / 16);
        put((b2 % 16) * 4);
        out += QLatin1Char('=');
    } else if (rest == 1) {
        const unsigned b1 = at(whole);
        put(b1 / 4);
        put((b1 % 4) * 16);
        out += QLatin1String("==");
    }
    return out;
}

} // namespace vz::tiger
