#include "core/mapserver/MapQuery.h"

#include "core/common/Formats.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <cmath>

namespace vz::mapserver {

namespace {

constexpr int kBadRequest = 400;

// '+' becomes a space before percent-decoding, so an encoded "%2B" still decodes to a plus. The
// bytes are read as Latin-1, so each decoded byte becomes one character.
QString formValue(QByteArrayView raw)
{
    QByteArray bytes = raw.toByteArray();
    bytes.replace('+', ' ');
    return QString::fromLatin1(QByteArray::fromPercentEncoding(bytes));
}

/// A whole trimmed number within [low, high]; nullopt otherwise.
std::optional<double> numberIn(const QString& text, double low, double high)
{
    // Blanks are trimmed first, so " 38.895" passes. Both bounds are inclusive: lat 90 passes and
    // 90.5 does not.
    const QString trimmed = fmt::trimBlanks(text);
    if (!fmt::isNumeric(trimmed))
        return std::nullopt;
    const double value = fmt::numericValue(trimmed);
    if (!std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

bool isZipCode(const QString& text)
{
    // Exactly five ASCII digits; "1234" or "12345-6789" are not ZIP codes and are tried as
    // "lat,lon" instead.
    if (text.size() != 5)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

Result<MapQuery> parseMapQuery(QByteArrayView body)
{
    QHash<QString, QString> fields;
    // Empty pairs, as in "a=1&&b=2", are skipped. A repeated name keeps its last value, because
    // insert replaces.
    for (const QByteArray& pair : body.toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // Names are lower-cased, so "LAT" counts as "lat"; values keep their case. A name without
        // '=' gets an empty value, which numberIn refuses for a required field.
        const QString name = formValue(eq < 0 ? pair : pair.first(eq)).toLower();
        fields.insert(name, eq < 0 ? QString() : formValue(pair.sliced(eq + 1)));
    }

    MapQuery query;
    struct NumberField
    {
        const char* name;
        double low;
        double high;
        double* target;
    };
    // Each row gives the inclusive range and the MapQuery member to fill. A missing field and an
    // out-of-range one get different messages.
    const NumberField numbers[] = {
        {"lat", -90, 90, &query.lat},
        {"lon", -180, 180, &query.lon},
        {"wid", kMinExtent, 360, &query.wid},
        {"ht", kMinExtent, 180, &query.ht},
    };
    for (const auto& field : numbers) {
        const QString name = QString::fromLatin1(field.name);
        if (!fields.contains(name))
            return fail(kBadRequest, QStringLiteral("The field \"%1\" is missing.").arg(name));
        const auto value = numberIn(fields.value(name), field.low, field.high);
        if (!value)
            return fail(kBadRequest, QStringLiteral("The field \"%1\" must be a number from %2 to %3.")
                                         .arg(name, fmt::general(field.low), fmt::general(field.high)));
        *field.target = *value;
    }
    for (const auto& [name, target] : {std::pair{"iwd", &query.iwd}, std::pair{"iht", &query.iht}}) {
        const QString key = QString::fromLatin1(name);
        if (!fields.contains(key))
            return fail(kBadRequest, QStringLiteral("The field \"%1\" is missing.").arg(key));
        const auto value = numberIn(fields.value(key), 1, kMaxImageSide);
        // The floor test refuses fractions: "640.5" fails, while "640.0" passes as 640.
        if (!value || std::floor(*value) != *value)
            return fail(kBadRequest,
                        QStringLiteral("The field \"%1\" must be a whole number of pixels from 1 to %2.")
                            .arg(key)
                            .arg(kMaxImageSide));
        *target = static_cast<int>(*value);
    }

    const QString mark = fmt::trimBlanks(fields.value(QStringLiteral("mark")));
    if (isZipCode(mark)) {
        query.markZip = mark;
    } else if (!mark.isEmpty()) {
        // Example: "40.7,-74" splits into two parts, each checked against its range. "40.7" alone,
        // or three parts, fails.
        const QStringList parts = mark.split(QLatin1Char(','));
        const auto markLat = parts.size() == 2 ? numberIn(parts.at(0), -90, 90) : std::nullopt;
        const auto markLon = parts.size() == 2 ? numberIn(parts.at(1), -180, 180) : std::nullopt;
        if (!markLat || !markLon)
            return fail(kBadRequest,
                        QStringLiteral("The field \"mark\" must be empty, a five-digit ZIP code or \"lat,lon\"."));
        query.hasMarkPoint = true;
        query.markLat = *markLat;
        query.markLon = *markLon;
    }

    // Example: "grid, ZIPS" turns off the grid and zips layers after trimming and lower-casing.
    // Unknown names are ignored and repeats are harmless.
    for (const QString& layer : fields.value(QStringLiteral("off")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = fmt::trimBlanks(layer).toLower();
        if (name == u"grid")
            query.layers.grid = false;
        else if (name == u"states")
            query.layers.states = false;
        else if (name == u"counties")
            query.layers.counties = false;
        else if (name == u"zips")
            query.layers.zips = false;
        else if (name == u"cities")
            query.layers.cities = false;
    }
    // Only "on" in any case turns the legend on; any other value, or no field, leaves it off.
    query.legend = fmt::trimBlanks(fields.value(QStringLiteral("legend"))).compare(u"on", Qt::CaseInsensitive) == 0;
    return query;
}

} // namespace vz::mapserver
