#pragma once

#include "core/common/Error.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

namespace vz::data {
class Database;
}

namespace vz::mapserver {

/// A box in degrees: longitude west..east, latitude south..north (edges included).
struct GeoBox
{
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;

    bool intersects(const GeoBox& other) const
    {
        return west <= other.east && other.west <= east && south <= other.north && other.south <= north;
    }
    bool contains(double lon, double lat) const { return lon >= west && lon <= east && lat >= south && lat <= north; }
};

/// A position in degrees.
struct GeoPoint
{
    double lon = 0;
    double lat = 0;
};

/// One closed outline ring of a state or county, with its box.
struct Ring
{
    int feature = 0; ///< index into the features of its layer
    GeoBox box;
    std::vector<GeoPoint> points;
};

/// A state or county: its code (FIPS), name and, for states, the two-letter code.
struct Feature
{
    QString fips;
    QString name;
    QString st;
};

/// One ZIP code centre.
struct ZipPoint
{
    QString zip;
    int city = -1; ///< index into cities()
    GeoPoint at;
};

/// A city: a major city name with its state, placed at the mean of its ZIP centres; the more
/// ZIP codes a city has, the earlier its name is placed.
struct City
{
    QString name;
    QString state;
    GeoPoint at;
    int zipCount = 0;
};

/// Buckets items by the cells of a fixed degree grid that their boxes touch, so that a view asks
/// only the items near it. Built once; read-only afterwards, so renders may share it.
class GridIndex
{
public:
    static constexpr double kCellDegrees = 0.5;

    void build(const std::vector<GeoBox>& boxes);
    /// Calls visit(index) once for every item whose box touches box, in no particular order.
    template <typename Visit> void query(const GeoBox& box, Visit&& visit) const;

private:
    static int column(double lon);
    static int row(double lat);

    std::vector<GeoBox> m_boxes;
    std::vector<int> m_cellStart; ///< per cell, offset into m_items; one extra entry at the end
    std::vector<int> m_items;
};

/// The base map the server draws from, loaded once and kept in memory: state and county outline
/// rings (geography database: StateShape, CountyShape), ZIP centres with their major city (master
/// database: ZipPro, one row per code) and the cities made of them, each indexed by box.
class BaseMap
{
public:
    /// Reads both databases (opened read-only). Fails with the engine's error, or when a table
    /// lacks, naming the file.
    static Result<std::shared_ptr<const BaseMap>> load(const QString& masterPath, const QString& geographyPath);
    static Result<std::shared_ptr<const BaseMap>> load(data::Database& master, data::Database& geography);

    const std::vector<Feature>& states() const { return m_states; }
    const std::vector<Feature>& counties() const { return m_counties; }
    const std::vector<Ring>& stateRings() const { return m_stateRings; }
    const std::vector<Ring>& countyRings() const { return m_countyRings; }
    const std::vector<ZipPoint>& zips() const { return m_zips; }
    const std::vector<City>& cities() const { return m_cities; }

    /// Indexes into the rings and ZIP centres whose boxes touch box.
    std::vector<int> stateRingsIn(const GeoBox& box) const;
    std::vector<int> countyRingsIn(const GeoBox& box) const;
    std::vector<int> zipsIn(const GeoBox& box) const;
    /// Index of a ZIP code's centre, -1 when the code has none on file.
    int findZip(const QString& zip) const;

private:
    std::vector<Feature> m_states;
    std::vector<Feature> m_counties;
    std::vector<Ring> m_stateRings;
    std::vector<Ring> m_countyRings;
    std::vector<ZipPoint> m_zips; ///< sorted by code
    std::vector<City> m_cities;
    GridIndex m_stateIndex;
    GridIndex m_countyIndex;
    GridIndex m_zipIndex;
};

template <typename Visit> void GridIndex::query(const GeoBox& box, Visit&& visit) const
{
    if (m_cellStart.empty())
        return;
    const int c0 = column(box.west);
    const int c1 = column(box.east);
    const int r0 = row(box.south);
    const int r1 = row(box.north);
    const int columns = column(180.0) + 1;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int cell = r * columns + c;
            for (int i = m_cellStart[static_cast<size_t>(cell)]; i < m_cellStart[static_cast<size_t>(cell) + 1]; ++i) {
                const int item = m_items[static_cast<size_t>(i)];
                const GeoBox& itemBox = m_boxes[static_cast<size_t>(item)];
                if (!itemBox.intersects(box))
                    continue;
                // An item sits in every cell its box touches; it is reported from the first cell
                // that both boxes share, so exactly once.
                if (c != std::max(c0, column(itemBox.west)) || r != std::max(r0, row(itemBox.south)))
                    continue;
                visit(item);
            }
        }
    }
}

} // namespace vz::mapserver
