/*
 * Loads the base map from two read-only databases: state and county outline rings from the
 * geography database, and ZIP centres with their cities from the master database. It then builds
 * one grid index per layer, so a view asks only the items near it. loadRings turns ordered rows
 * into features and rings, drops rings too short to draw and gives each ring its box. The ZIP pass
 * keeps the first positioned row of each trimmed code and sums positions per city to place each
 * city at the mean. GridIndex::build is a counting sort of items into cells, which query() then
 * reads back.
 */
#include "core/mapserver/BaseMap.h"

#include "core/data/Database.h"
#include "core/data/Statement.h"

#include <QHash>

#include <sqlite3.h>

#include <cmath>

namespace vz::mapserver {

namespace {

constexpr int kColumns = 720; // 360 degrees in 0.5 degree cells
// 180 degrees of latitude in 0.5 degree cells; query() derives the same column count as
// column(180) + 1 = 720.
constexpr int kRows = 360;

// Takes the engine's byte count rather than stopping at a terminator; a NULL value gives a null
// QString.
QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

/// Runs one query and calls row(statement) for each row; the engine's error on failure, with
/// the file it came from.
template <typename Row> Status eachRow(data::Database& db, const char* sql, Row&& row)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &raw, nullptr) != SQLITE_OK) {
        Error error = data::sqliteError(db.handle());
        error.description = db.path() + QStringLiteral(": ") + error.description;
        return std::unexpected(error);
    }
    data::Statement statement(raw);
    // Stepping stops at the first code other than SQLITE_ROW; anything but SQLITE_DONE then fails,
    // after the rows already handed to row.
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        row(raw);
    if (rc != SQLITE_DONE) {
        Error error = data::sqliteError(db.handle());
        error.description = db.path() + QStringLiteral(": ") + error.description;
        return std::unexpected(error);
    }
    return {};
}

// latColumn holds the latitude and latColumn + 1 the longitude, as the ZIP query selects them.
bool hasPosition(sqlite3_stmt* statement, int latColumn)
{
    // A coordinate of exactly 0 means none is on file.
    return sqlite3_column_type(statement, latColumn) != SQLITE_NULL &&
           sqlite3_column_type(statement, latColumn + 1) != SQLITE_NULL &&
           sqlite3_column_double(statement, latColumn) != 0.0 && sqlite3_column_double(statement, latColumn + 1) != 0.0;
}

/// Reads outline rings ordered by feature, part and sequence: columns fips, name, st, part, lat, lon.
Status loadRings(data::Database& db, const char* sql, std::vector<Feature>& features, std::vector<Ring>& rings)
{
    QString lastFips;
    qint64 lastPart = -1;
    auto status = eachRow(db, sql, [&](sqlite3_stmt* s) {
        const QString fips = columnText(s, 0);
        const qint64 part = sqlite3_column_int64(s, 3);
        // A new feature starts whenever the code changes; features.empty() makes the first row
        // start one even when its code is empty.
        if (features.empty() || fips != lastFips) {
            features.push_back(Feature{fips, columnText(s, 1), columnText(s, 2)});
            lastFips = fips;
            // Reset so that the next feature's first part opens a new ring even when its number
            // matches the last part of the previous feature.
            lastPart = -1;
        }
        if (part != lastPart || rings.empty()) {
            rings.push_back(Ring{static_cast<int>(features.size()) - 1, {}, {}});
            lastPart = part;
        }
        // A row with a missing coordinate still counts for grouping into features and rings, but
        // adds no point.
        if (sqlite3_column_type(s, 4) == SQLITE_NULL || sqlite3_column_type(s, 5) == SQLITE_NULL)
            return;
        // GeoPoint takes longitude first, so column 5 comes before column 4.
        rings.back().points.push_back(GeoPoint{sqlite3_column_double(s, 5), sqlite3_column_double(s, 4)});
    });
    if (!status)
        return status;
    // Rings of fewer than two points draw nothing. Removing them first also makes front() below
    // valid. The feature indexes of the rings that remain are unchanged.
    std::erase_if(rings, [](const Ring& ring) { return ring.points.size() < 2; });
    for (Ring& ring : rings) {
        GeoBox box{ring.points.front().lon, ring.points.front().lat, ring.points.front().lon, ring.points.front().lat};
        for (const GeoPoint& p : ring.points) {
            box.west = std::min(box.west, p.lon);
            box.east = std::max(box.east, p.lon);
            box.south = std::min(box.south, p.lat);
            box.north = std::max(box.north, p.lat);
        }
        ring.box = box;
    }
    return {};
}

std::vector<GeoBox> boxesOf(const std::vector<Ring>& rings)
{
    std::vector<GeoBox> boxes;
    boxes.reserve(rings.size());
    for (const Ring& ring : rings)
        boxes.push_back(ring.box);
    return boxes;
}

} // namespace

int GridIndex::column(double lon)
{
    // Any longitude at or below -180, or NaN, falls in column 0; anything at or past 180 is
    // clamped to 719. For example, -122.4 gives 57.6 / 0.5 = 115.2, so column 115.
    if (!(lon > -180.0))
        return 0;
    return std::min(kColumns - 1, static_cast<int>(std::floor((lon + 180.0) / kCellDegrees)));
}

int GridIndex::row(double lat)
{
    // Same clamping for latitude; 37.7 gives 127.7 / 0.5 = 255.4, so row 255.
    if (!(lat > -90.0))
        return 0;
    return std::min(kRows - 1, static_cast<int>(std::floor((lat + 90.0) / kCellDegrees)));
}

void GridIndex::build(const std::vector<GeoBox>& boxes)
{
    m_boxes = boxes;
    // One extra entry, so that after the prefix sum the last cell also has an end offset.
    std::vector<int> counts(static_cast<size_t>(kColumns * kRows) + 1, 0);
    auto eachCell = [](const GeoBox& box, auto&& f) {
        for (int r = row(box.south); r <= row(box.north); ++r)
            for (int c = column(box.west); c <= column(box.east); ++c)
                f(r * kColumns + c);
    };
    for (const GeoBox& box : m_boxes)
        eachCell(box, [&](int cell) { ++counts[static_cast<size_t>(cell)]; });
    m_cellStart.assign(counts.size(), 0);
    // Each cell's start is the total count of the cells before it; the final entry is the total
    // number of placements.
    for (size_t i = 1; i < counts.size(); ++i)
        m_cellStart[i] = m_cellStart[i - 1] + counts[i - 1];
    m_items.assign(static_cast<size_t>(m_cellStart.back()), 0);
    // One write cursor per cell, starting at that cell's offset. Items are filled in ascending
    // order, so each cell lists its items in ascending index order.
    std::vector<int> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t item = 0; item < m_boxes.size(); ++item)
        eachCell(m_boxes[item], [&](int cell) { m_items[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = static_cast<int>(item); });
}

Result<std::shared_ptr<const BaseMap>> BaseMap::load(const QString& masterPath, const QString& geographyPath)
{
    auto master = data::Database::open(masterPath, data::Database::Mode::ReadOnly);
    if (!master)
        return std::unexpected(Error{master.error().number, masterPath + QStringLiteral(": ") + master.error().description});
    auto geography = data::Database::open(geographyPath, data::Database::Mode::ReadOnly);
    if (!geography)
        return std::unexpected(
            Error{geography.error().number, geographyPath + QStringLiteral(": ") + geography.error().description});
    // The map copies everything it reads and keeps no reference to either connection, so they may
    // close once this returns.
    return load(**master, **geography);
}

Result<std::shared_ptr<const BaseMap>> BaseMap::load(data::Database& master, data::Database& geography)
{
    auto map = std::make_shared<BaseMap>();
    if (auto s = loadRings(geography,
                           "Select StateFIPS, Name, St, Part, Latitude, Longitude From StateShape "
                           "Order By StateFIPS, Part, Seq",
                           map->m_states, map->m_stateRings);
        !s)
        return std::unexpected(s.error());
    if (auto s = loadRings(geography,
                           "Select CountyFIPS, Name, StateFIPS, Part, Latitude, Longitude From CountyShape "
                           "Order By CountyFIPS, Part, Seq",
                           map->m_counties, map->m_countyRings);
        !s)
        return std::unexpected(s.error());

    // ZipPro may hold several rows per code; the first one with a position stands for the code.
    QHash<QString, int> cityIndex;
    // Parallel to m_cities; these hold each city's coordinate sums until the means are taken
    // below.
    std::vector<double> sumLat;
    std::vector<double> sumLon;
    // Ordering by code keeps the rows of one code together, so a repeat is caught by comparing
    // with back(), and it leaves m_zips sorted for findZip.
    auto zipRows = eachRow(master,
                           "Select ZipCode, MajorCity, State, Latitude, Longitude From ZipPro "
                           "Where Latitude Is Not Null And Longitude Is Not Null Order By ZipCode",
                           [&](sqlite3_stmt* s) {
                               // This check runs before the duplicate check, so the first row of a
                               // code that has a position is the one kept.
                               if (!hasPosition(s, 3))
                                   return;
                               const QString zip = columnText(s, 0).trimmed();
                               if (zip.isEmpty() || (!map->m_zips.empty() && map->m_zips.back().zip == zip))
                                   return;
                               const QString city = columnText(s, 1).trimmed();
                               const QString state = columnText(s, 2).trimmed();
                               const GeoPoint at{sqlite3_column_double(s, 4), sqlite3_column_double(s, 3)};
                               int index = -1;
                               if (!city.isEmpty()) {
                                   // Both parts are upper-cased for the key, so differently cased
                                   // spellings join one city; the name and state kept are the
                                   // first ones seen.
                                   const QString key = city.toUpper() + QLatin1Char('|') + state.toUpper();
                                   auto it = cityIndex.find(key);
                                   if (it == cityIndex.end()) {
                                       it = cityIndex.insert(key, static_cast<int>(map->m_cities.size()));
                                       map->m_cities.push_back(City{city, state, {}, 0});
                                       sumLat.push_back(0);
                                       sumLon.push_back(0);
                                   }
                                   index = *it;
                                   const auto i = static_cast<size_t>(index);
                                   ++map->m_cities[i].zipCount;
                                   sumLat[i] += at.lat;
                                   sumLon[i] += at.lon;
                               }
                               // city stays -1 when the row has no city name.
                               map->m_zips.push_back(ZipPoint{zip, index, at});
                           });
    if (!zipRows)
        return std::unexpected(zipRows.error());
    // Each city was created together with its first ZIP, so zipCount is at least 1. For example,
    // ZIPs at latitudes 30.2 and 30.4 place the city at 30.3.
    for (size_t i = 0; i < map->m_cities.size(); ++i) {
        City& city = map->m_cities[i];
        city.at = GeoPoint{sumLon[i] / city.zipCount, sumLat[i] / city.zipCount};
    }

    // The grid item indexes are positions in the ring vectors, because boxesOf keeps their order.
    map->m_stateIndex.build(boxesOf(map->m_stateRings));
    map->m_countyIndex.build(boxesOf(map->m_countyRings));
    std::vector<GeoBox> zipBoxes;
    zipBoxes.reserve(map->m_zips.size());
    for (const ZipPoint& z : map->m_zips)
        zipBoxes.push_back(GeoBox{z.at.lon, z.at.lat, z.at.lon, z.at.lat});
    map->m_zipIndex.build(zipBoxes);
    return std::shared_ptr<const BaseMap>(std::move(map));
}

std::vector<int> BaseMap::stateRingsIn(const GeoBox& box) const
{
    // query() reports items in no particular order; sorting returns ascending indexes.
    std::vector<int> found;
    m_stateIndex.query(box, [&](int i) { found.push_back(i); });
    std::sort(found.begin(), found.end()); // draw in a fixed order
    return found;
}

std::vector<int> BaseMap::countyRingsIn(const GeoBox& box) const
{
    std::vector<int> found;
    m_countyIndex.query(box, [&](int i) { found.push_back(i); });
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<int> BaseMap::zipsIn(const GeoBox& box) const
{
    std::vector<int> found;
    m_zipIndex.query(box, [&](int i) { found.push_back(i); });
    std::sort(found.begin(), found.end());
    return found;
}

int BaseMap::findZip(const QString& zip) const
{
    // The binary search relies on m_zips being sorted by code. The argument is compared exactly,
    // with no trimming or case folding.
    const auto it = std::lower_bound(m_zips.begin(), m_zips.end(), zip,
                                     [](const ZipPoint& p, const QString& code) { return p.zip < code; });
    return it != m_zips.end() && it->zip == zip ? static_cast<int>(it - m_zips.begin()) : -1;
}

} // namespace vz::mapserver
