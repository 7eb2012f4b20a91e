#include "core/common/Cp1252.h"

#include <algorithm>
#include <array>

namespace vz::cp1252 {
namespace {

// 0x80-0x9F; the undefined positions keep their own code point (C1 controls) so they round-trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar toChar(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHigh[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

int toByte(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

QString decode(const QByteArray& bytes)
{
    // The code page is Latin-1 but for 0x80-0x9F: the fast whole-text conversion, then those few.
    QString out = QString::fromLatin1(bytes);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80 && byte < 0xA0)
            out[i] = toChar(byte);
    }
    return out;
}

QByteArray encode(QStringView text)
{
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar ch) {
        const char16_t u = ch.unicode();
        return u < 0x80 || (u >= 0xA0 && u <= 0xFF);
    });
    if (latin1)
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int b = toByte(ch);
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

QString upper(QStringView text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; }))
        return text.toString().toUpper();
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        // Only characters the code page can hold change; their upper case must stay in it.
        const QChar up = ch.toUpper();
        out.append(toByte(ch) >= 0 && toByte(up) >= 0 ? up : ch);
    }
    return out;
}

} // namespace vz::cp1252
