#pragma once

#include "core/common/Error.h"
#include "core/data/Database.h"
#include "core/geo/RadiusSearch.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vz::data {
struct ZipLocation;
} // namespace vz::data

namespace vz::geo {

class DistanceFrom;

/// ZipPro's ZIP centres held in memory, so that a radius search and the lookups of its entries
/// read no rows. It answers exactly what the box query and GetZipLocation answer on the rows it
/// was read from: the candidates are the rows the box query delivers for a box holding every
/// coordinate, in the engine's own order, which its index on the coordinates makes latitude
/// order; a search takes the stretch of latitudes inside the box by binary search.
class ZipIndex
{
public:
    /// Reads ZipPro from db. Answers nullptr (and no error) where an index could not answer as the
    /// query does: ZipPro is no table of db's own file (a link), or the engine does not deliver
    /// the box query's rows in latitude order.
    static Result<std::shared_ptr<const ZipIndex>> build(data::Database& db);

    /// The index kept with db, read anew when db's rows may have changed since (another
    /// connection committed, or rows changed through db). nullptr as build().
    static Result<std::shared_ptr<const ZipIndex>> of(data::Database& db);

    /// The index kept with db while it is still current, without reading one; else nullptr.
    static std::shared_ptr<const ZipIndex> current(data::Database& db);

    /// Keeps an index read on another connection (a job's) with db. mark is db's data mark taken
    /// before that read began: a change committed after it makes of() read the index anew.
    static void keep(data::Database& db, std::shared_ptr<const ZipIndex> index, const data::Database::DataMark& mark);

    /// What GetZipLocation answers for zip on the rows the index was read from.
    Result<bool> location(const QString& zip, data::ZipLocation& out) const;

    /// Appends the entry of every candidate strictly inside box (its edges as the query's text
    /// writes them) whose distance from `from` is at most radius, in the engine's order.
    void appendWithin(const BoundingBox& box, const DistanceFrom& from, double radius, QStringList& out) const;

    qsizetype candidateCount() const { return static_cast<qsizetype>(m_latitude.size()); }

private:
    struct Origin
    {
        QString majorCity;
        QString state;
        double latitude = 0.0;
        double longitude = 0.0;
        int error = 0; ///< number of the error reading a coordinate gives; 0 for none
        QString errorText;
    };

    Status readCandidates(data::Database& db, bool& latitudeOrder);
    Status readOrigins(data::Database& db);

    std::vector<double> m_latitude; // candidates, in the engine's order
    std::vector<double> m_longitude;
    std::vector<QString> m_tails; // what follows the distance in an entry: ZIP code, blank, city
    QHash<QString, Origin> m_origins; // ZIP code folded as the engine's NOCASE folds it
};

} // namespace vz::geo
