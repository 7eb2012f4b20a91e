#pragma once

#include "core/areamaps/MapView.h"
#include "core/common/Error.h"

#include <QPolygonF>
#include <QString>

#include <memory>
#include <vector>

namespace vz::data {
class Database;
}

namespace vz::areamaps {

/// One outline ring of the base layer (x = longitude, y = latitude) with its box.
struct BaseRing
{
    QPolygonF points;
    GeoBox box;
};

/// The state and county outlines of a geography database (StateShape, CountyShape), read once
/// per connection and kept with it: drawing takes the rings whose box meets the view.
struct BaseShapes
{
    std::vector<BaseRing> states;
    std::vector<BaseRing> counties;

    /// Reads both tables; a database without them gives empty lists.
    static Result<std::shared_ptr<const BaseShapes>> load(data::Database& geography);
    /// The shapes kept with the connection, read on first use.
    static Result<std::shared_ptr<const BaseShapes>> of(data::Database& geography);
    /// Keeps shapes read on another connection (a job's) with this one.
    static void keep(data::Database& geography, std::shared_ptr<const BaseShapes> shapes);
};

/// The ZIP centres of ZipPro (codes with coordinates), by longitude, kept per connection.
struct ZipCentres
{
    struct Centre
    {
        double longitude = 0.0;
        double latitude = 0.0;
        QString zipCode;
    };
    std::vector<Centre> centres;

    static Result<std::shared_ptr<const ZipCentres>> load(data::Database& master);
    static Result<std::shared_ptr<const ZipCentres>> of(data::Database& master);
    static void keep(data::Database& master, std::shared_ptr<const ZipCentres> centres);
};

/// What a map is drawn over: the base layer's parts, each optional.
struct BaseLayer
{
    std::shared_ptr<const BaseShapes> shapes;
    std::shared_ptr<const ZipCentres> centres;
};

} // namespace vz::areamaps
