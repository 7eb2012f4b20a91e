#pragma once

#include "core/common/Error.h"

#include <QString>
#include <QStringList>

namespace vz::data {
class Database;
} // namespace vz::data

/// The ZIP codes whose centres lie within a number of miles of a reference ZIP code.
namespace vz::geo {

/// Miles per degree of latitude the search box assumes. A little under the 69.108 that the
/// earth radius of calcDistance() gives, so the box reaches slightly beyond the radius.
inline constexpr double kMilesPerDegreeLatitude = 69.1;

/// The rectangle of latitudes and longitudes (decimal degrees) that holds every candidate.
struct BoundingBox
{
    double maxLat = 0.0;
    double minLat = 0.0;
    double maxLon = 0.0;
    double minLon = 0.0;
};

/// The box around (latitude, longitude) for radius miles: 69.1 miles per degree of latitude,
/// and for longitude the great-circle length of one degree at that latitude.
BoundingBox radiusBox(double latitude, double longitude, double radius);

/// The candidate query for a box. Bounds are strict (a row exactly on an edge is left out),
/// written in the 15-digit general form; there is no ORDER BY.
QString radiusQuery(const BoundingBox& box);

/// One result entry: the distance in the picture "0000.00 ", the ZIP code, a blank and the
/// major city. Characters 1-7 are the distance and 9-13 the ZIP code.
QString radiusEntry(double distance, const QString& zipCode, const QString& majorCity);
/// The same entry from the distance and the text after it: the ZIP code, a blank and the city.
QString radiusEntry(double distance, QStringView tail);

/// Distance text (characters 1-7) and ZIP code (characters 9-13) of a result entry. A distance
/// of 10000 miles or more widens the first field; these still find both parts.
QString entryDistance(const QString& entry);
QString entryZipCode(const QString& entry);

/// Order of entries nearest first: as text, which the zero padding makes numeric, except that a
/// widened distance field comes after the narrower ones.
bool entryLess(const QString& a, const QString& b);
/// Sorts entries nearest first, in entryLess() order.
void sortEntries(QStringList& entries);

/// Fills results with an entry for every ZIP code within radius miles of zipCode (the edge
/// counts as inside; the reference itself is among them at 0000.00), in the order the engine
/// delivers the candidates, and answers their number. A reference ZIP code that is not on file,
/// or has no coordinates, answers 0 and leaves results as they were. A radius that is not a
/// finite number fails with error 6 "Overflow"; database errors are passed on.
///
/// The rows are read once into an index kept with the connection (read anew after they change),
/// which answers exactly what the box query answers; where it cannot, the query runs.
Result<int> RadiusSearch(data::Database& db, const QString& zipCode, double radius, QStringList& results);

/// The same search through GetZipLocation and the box query, reading the rows every time.
Result<int> RadiusSearchByQuery(data::Database& db, const QString& zipCode, double radius, QStringList& results);

} // namespace vz::geo
