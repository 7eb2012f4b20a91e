#include "core/geo/RadiusSearch.h"

#include "core/geo/Geodesy.h"
#include "core/geo/VectorState.h"
#include "core/geo/ZipIndex.h"
#include "core/common/Formats.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"

#include <algorithm>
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

namespace {

/// The picture "0000.00 " written straight into out (8 characters), for a distance whose
/// hundredths round the same way from the value as from its 15-digit decimal form, which is
/// what the picture rounds: every distance not within a hair of half a hundredth. Answers false,
/// writing nothing, for the others and for distances the picture widens.
bool writeDistanceFast(double distance, QChar* out)
{
    if (!(distance >= 0.0 && distance < 9999.99))
        return false;
    const double hundredths = distance * 100.0;
    const double whole = std::floor(hundredths);
    const double fraction = hundredths - whole;
    // The 15-digit form moves hundredths by under 1e-8 here; further from .5 it cannot matter.
    if (std::abs(fraction - 0.5) < 1e-7)
        return false;
    auto n = static_cast<unsigned>(whole) + (fraction > 0.5 ? 1U : 0U);
    for (int i = 6; i >= 0; --i) {
        if (i == 4) {
            out[i] = QLatin1Char('.');
            continue;
        }
        out[i] = QChar(static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    }
    out[7] = QLatin1Char(' ');
    return true;
}

} // namespace

QString radiusEntry(double distance, QStringView tail)
{
    // One buffer for the whole entry: a 500-mile search builds ten thousand of them.
    QString entry(8 + tail.size(), Qt::Uninitialized);
    QChar* out = entry.data();
    if (!writeDistanceFast(distance, out)) {
        const QString text = fmt::picture(distance, u"0000.00 ");
        if (text.size() != 8)
            return text + tail.toString();
        std::copy(text.begin(), text.end(), out);
    }
    std::copy(tail.begin(), tail.end(), out + 8);
    return entry;
}

QString radiusEntry(double distance, const QString& zipCode, const QString& majorCity)
{
    QString tail;
    tail.reserve(zipCode.size() + 1 + majorCity.size());
    tail += zipCode;
    tail += QLatin1Char(' ');
    tail += majorCity;
    return radiusEntry(distance, tail);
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

namespace {

// The width of the distance field, without cutting it out: sorting ten thousand entries makes
// this comparison the hot spot.
qsizetype distanceWidth(const QString& entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    return blank < 0 ? std::min<qsizetype>(entry.size(), 7) : blank;
}

} // namespace

bool entryLess(const QString& a, const QString& b)
{
    const qsizetype widthA = distanceWidth(a);
    const qsizetype widthB = distanceWidth(b);
    return widthA != widthB ? widthA < widthB : a < b;
}

void sortEntries(QStringList& entries)
{
    // Sorted by a number read once from each entry (the distance field's width, then its digits)
    // and by the text only where those tie: the order entryLess() gives, without comparing ten
    // thousand texts a dozen times each.
    struct Keyed
    {
        quint64 key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        const qsizetype width = distanceWidth(entry);
        quint64 digits = 0;
        for (qsizetype c = 0; c < std::min<qsizetype>(width, 12); ++c) {
            const char16_t ch = entry.at(c).unicode();
            if (ch >= u'0' && ch <= u'9')
                digits = digits * 10 + (ch - u'0');
        }
        keyed.push_back({(static_cast<quint64>(width) << 48) | (digits & 0xFFFFFFFFFFFFULL), i});
    }
    std::sort(keyed.begin(), keyed.end(), [&entries](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return entries.at(a.index) < entries.at(b.index);
    });
    QStringList sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : keyed)
        sorted.append(std::move(entries[k.index]));
    entries = std::move(sorted);
}

namespace {

/// The reference's location; false (no search) when it is not on file or lacks a coordinate.
Result<bool> searchOrigin(const Result<bool>& found, const data::ZipLocation& origin)
{
    if (!found)
        return std::unexpected(found.error());
    return *found && origin.Latitude != 0.0 && origin.Longitude != 0.0;
}

} // namespace

Result<int> RadiusSearch(data::Database& db, const QString& zipCode, double radius, QStringList& results)
{
    // An infinite bound would turn the query text into nonsense ("Latitude < Inf").
    if (!std::isfinite(radius))
        return fail(6, QStringLiteral("Overflow"));
    auto index = ZipIndex::of(db);
    if (!index)
        return std::unexpected(index.error());
    if (!*index)
        return RadiusSearchByQuery(db, zipCode, radius, results);

    data::ZipLocation origin;
    auto search = searchOrigin((*index)->location(zipCode, origin), origin);
    if (!search || !*search)
        return search ? Result<int>(0) : std::unexpected(search.error());
    QStringList entries;
    clearUpperVectorState();
    (*index)->appendWithin(radiusBox(origin.Latitude, origin.Longitude, radius),
                           DistanceFrom(origin.Latitude, origin.Longitude), radius, entries);
    results = std::move(entries);
    return static_cast<int>(results.size());
}

Result<int> RadiusSearchByQuery(data::Database& db, const QString& zipCode, double radius, QStringList& results)
{
    if (!std::isfinite(radius))
        return fail(6, QStringLiteral("Overflow"));
    data::ZipLocation origin;
    auto search = searchOrigin(data::GetZipLocation(db, zipCode, origin), origin);
    if (!search || !*search)
        return search ? Result<int>(0) : std::unexpected(search.error());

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
