#include "core/geo/RadiusSearch.h"

#include "core/geo/Geodesy.h"
#include "core/geo/VectorState.h"
#include "core/common/Formats.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"

#include <cmath>

namespace vz::geo {

BoundingBox radiusBox(double latitude, double longitude, double radius)
{
    const double milesPerDegreeLon = calcDistance(latitude, longitude, latitude, longitude + 1.0);
    BoundingBox box;
    box.maxLat = radius / kMilesPerDegreeLatitude + latitude;
    box.minLat = latitude - radius / kMilesPerDegreeLatitude;
    box.maxLon = radius / milesPerDegreeLon + longitude;
    box.minLon = longitude - radius / milesPerDegreeLon;
    return box;
}

QString radiusQuery(const BoundingBox& box)
{
    return QStringLiteral("Select DISTINCT ZipPro.ZipCode, ZipPro.MajorCity, ZipPro.State, ZipPro.Latitude, "
                          "ZipPro.Longitude from ZipPro where ") +
           QStringLiteral("(Latitude < ") + fmt::general(box.maxLat) + QStringLiteral(" and Latitude > ") +
           fmt::general(box.minLat) + QStringLiteral(" and Longitude < ") + fmt::general(box.maxLon) +
           QStringLiteral(" and Longitude > ") + fmt::general(box.minLon) + QLatin1Char(')');
}

QString radiusEntry(double distance, const QString& zipCode, const QString& majorCity)
{
    // One buffer for the whole entry: a 100-mile search builds several hundred of them.
    QString entry = fmt::picture(distance, u"0000.00 ");
    entry.reserve(entry.size() + zipCode.size() + 1 + majorCity.size());
    entry += zipCode;
    entry += QLatin1Char(' ');
    entry += majorCity;
    return entry;
}

// Cut at the blank after the distance rather than at a fixed column: the same as characters
// 1-7 and 9-13 for every entry below 10000 miles, and still right for the wider ones that
// overseas military ZIP codes can produce with a very large radius.
QString entryDistance(const QString& entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    return blank < 0 ? entry.left(7) : entry.left(blank);
}

QString entryZipCode(const QString& entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    return entry.mid(blank < 0 ? 8 : blank + 1, 5);
}

bool entryLess(const QString& a, const QString& b)
{
    const qsizetype widthA = entryDistance(a).size();
    const qsizetype widthB = entryDistance(b).size();
    return widthA != widthB ? widthA < widthB : a < b;
}

Result<int> RadiusSearch(data::Database& db, const QString& zipCode, double radius, QStringList& results)
{
    // An infinite bound would turn the query text into nonsense ("Latitude < Inf").
    if (!std::isfinite(radius))
        return fail(6, QStringLiteral("Overflow"));

    data::ZipLocation origin;
    auto found = data::GetZipLocation(db, zipCode, origin);
    if (!found)
        return std::unexpected(found.error());
    if (!*found || origin.Latitude == 0.0 || origin.Longitude == 0.0)
        return 0;

    auto rows = db.query(radiusQuery(radiusBox(origin.Latitude, origin.Longitude, radius)));
    if (!rows)
        return std::unexpected(rows.error());

    QStringList entries;
    entries.reserve(rows->RecordCount());
    clearUpperVectorState();
    const DistanceFrom fromOrigin(origin.Latitude, origin.Longitude);
    for (const auto& row : rows->rows()) {
        // Columns in the order the query names them: ZipCode, MajorCity, State, Latitude, Longitude.
        const double d = fromOrigin.to(row[3].toDouble(), row[4].toDouble());
        if (d <= radius)
            entries.append(radiusEntry(d, data::FieldText(row[0]), data::FieldText(row[1])));
    }
    results = std::move(entries);
    return static_cast<int>(results.size());
}

} // namespace vz::geo
