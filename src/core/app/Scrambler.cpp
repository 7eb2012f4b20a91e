#include "core/app/Scrambler.h"

#include "core/common/Cp1252.h"

namespace vz::app {
namespace {

QString shift(const QString& text, const QString& key, int direction)
{
    if (key.isEmpty())
        return text;
    const QByteArray k = cp1252::encode(key);
    const QByteArray in = cp1252::encode(text);
    const qsizetype n = k.size();
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 1; i <= in.size(); ++i) {
        const int c = static_cast<unsigned char>(in[i - 1]);
        // Position i uses key character (i mod n) + 1: the first text character the second key one.
        const int kc = static_cast<unsigned char>(k[(i % n)]);
        const int v = ((c + direction * kc) % 256 + 256) % 256;
        out.append(cp1252::toChar(static_cast<unsigned char>(v)));
    }
    return out;
}

} // namespace

QString ScrambleText(const QString& text, const QString& key)
{
    return shift(text, key, +1);
}

QString UnscrambleText(const QString& text, const QString& key)
{
    return shift(text, key, -1);
}

} // namespace vz::app
