#include "core/geo/ZipIndex.h"

#include "core/common/Formats.h"
#include "core/data/RecordSet.h"
#include "core/data/ZipLookup.h"
#include "core/geo/Geodesy.h"

#include <algorithm>
#include <cmath>

namespace vz::geo {
namespace {

const std::string kKeptKey = "geo::ZipIndex";

/// What the engine's NOCASE collation compares: ASCII letters folded, nothing else.
QString foldAscii(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

/// One edge of the box as the engine reads it back from the query text, which writes it in the
/// 15-digit general form. That form moves the value by less than a hair's breadth, so only a
/// coordinate within that hair needs the written value, which is then worked out once.
class Edge
{
public:
    explicit Edge(double value) : m_value(value), m_hair(std::abs(value) * 1e-13 + 1e-300) {}

    /// coordinate < edge, as the query compares.
    bool above(double coordinate) const
    {
        return std::abs(coordinate - m_value) > m_hair ? coordinate < m_value : coordinate < written();
    }
    /// coordinate > edge, as the query compares.
    bool below(double coordinate) const
    {
        return std::abs(coordinate - m_value) > m_hair ? coordinate > m_value : coordinate > written();
    }

private:
    double written() const
    {
        if (!m_hasWritten) {
            m_written = fmt::general(m_value).toDouble();
            m_hasWritten = true;
        }
        return m_written;
    }

    double m_value;
    double m_hair;
    mutable double m_written = 0.0;
    mutable bool m_hasWritten = false;
};

/// Whether ZipPro is a table of the connection's own file, neither a link nor shadowed by one.
Result<bool> isLocalTable(data::Database& db)
{
    auto temp = db.count(QStringLiteral("select 1 from sqlite_temp_master where name = 'ZipPro' collate nocase"));
    if (!temp)
        return std::unexpected(temp.error());
    auto local = db.count(
        QStringLiteral("select 1 from main.sqlite_master where type = 'table' and name = 'ZipPro' collate nocase"));
    if (!local)
        return std::unexpected(local.error());
    return *temp == 0 && *local == 1;
}

struct Kept
{
    data::Database::DataMark mark;
    std::shared_ptr<const ZipIndex> index; // nullptr: the query answers for this file
};

} // namespace

Result<std::shared_ptr<const ZipIndex>> ZipIndex::build(data::Database& db)
{
    auto local = isLocalTable(db);
    if (!local)
        return std::unexpected(local.error());
    if (!*local)
        return std::shared_ptr<const ZipIndex>();
    auto index = std::make_shared<ZipIndex>();
    bool latitudeOrder = false;
    if (auto read = index->readCandidates(db, latitudeOrder); !read)
        return std::unexpected(read.error());
    if (!latitudeOrder)
        return std::shared_ptr<const ZipIndex>();
    if (auto read = index->readOrigins(db); !read)
        return std::unexpected(read.error());
    return std::shared_ptr<const ZipIndex>(std::move(index));
}

Status ZipIndex::readCandidates(data::Database& db, bool& latitudeOrder)
{
    // The search's own query over a box that holds every coordinate: the engine chooses the same
    // plan, so its rows come in the order (and with the duplicates removed) that any narrower
    // box delivers them in, and a narrower box only leaves rows out.
    constexpr double kEverywhere = 1e300;
    auto rows = db.query(radiusQuery(BoundingBox{kEverywhere, -kEverywhere, kEverywhere, -kEverywhere}));
    if (!rows)
        return std::unexpected(rows.error());
    const auto count = static_cast<std::size_t>(rows->RecordCount());
    m_latitude.reserve(count);
    m_longitude.reserve(count);
    m_tails.reserve(count);
    latitudeOrder = true;
    for (const auto& row : rows->rows()) {
        // ZipCode, MajorCity, State, Latitude, Longitude as the query names them.
        const double latitude = row[3].toDouble();
        if (!m_latitude.empty() && latitude < m_latitude.back())
            latitudeOrder = false;
        m_latitude.push_back(latitude);
        m_longitude.push_back(row[4].toDouble());
        m_tails.push_back(data::FieldText(row[0]) + QLatin1Char(' ') + data::FieldText(row[1]));
    }
    return {};
}

Status ZipIndex::readOrigins(data::Database& db)
{
    // GetZipLocation takes the first row of a code: the ZipCode index orders equal codes by rowid.
    auto rows = db.query(
        QStringLiteral("select ZipCode, MajorCity, State, Latitude, Longitude from ZipPro order by rowid"));
    if (!rows)
        return std::unexpected(rows.error());
    m_origins.reserve(rows->RecordCount());
    for (const auto& row : rows->rows()) {
        if (row[0].isNull())
            continue;
        const QString key = foldAscii(data::FieldText(row[0]));
        if (m_origins.contains(key))
            continue;
        Origin origin;
        origin.majorCity = data::FieldText(row[1]);
        origin.state = data::FieldText(row[2]);
        // Longitude first, as the lookup reads them.
        for (const auto& [field, target] : {std::pair{4, &origin.longitude}, std::pair{3, &origin.latitude}}) {
            auto value = data::coordinateValue(row[field]);
            if (!value && origin.error == 0) {
                origin.error = value.error().number;
                origin.errorText = value.error().description;
            }
            *target = value.value_or(0.0);
        }
        m_origins.insert(key, std::move(origin));
    }
    return {};
}

Result<std::shared_ptr<const ZipIndex>> ZipIndex::of(data::Database& db)
{
    auto& slot = db.keptData(kKeptKey);
    if (slot) {
        const auto* kept = static_cast<const Kept*>(slot.get());
        if (db.unchanged(kept->mark))
            return kept->index;
    }
    // Taken before reading: a change committed meanwhile makes the next call read again.
    const data::Database::DataMark mark = db.dataMark();
    auto index = build(db);
    if (!index)
        return index;
    slot = std::make_shared<Kept>(Kept{mark, *index});
    return index;
}

std::shared_ptr<const ZipIndex> ZipIndex::current(data::Database& db)
{
    const auto& slot = db.keptData(kKeptKey);
    if (!slot)
        return {};
    const auto* kept = static_cast<const Kept*>(slot.get());
    return db.unchanged(kept->mark) ? kept->index : nullptr;
}

void ZipIndex::keep(data::Database& db, std::shared_ptr<const ZipIndex> index, const data::Database::DataMark& mark)
{
    db.keptData(kKeptKey) = std::make_shared<Kept>(Kept{mark, std::move(index)});
}

Result<bool> ZipIndex::location(const QString& zip, data::ZipLocation& out) const
{
    out.ZipCode = zip;
    out.MajorCity.clear();
    out.State.clear();
    out.Latitude = 0.0;
    out.Longitude = 0.0;
    const auto found = m_origins.constFind(foldAscii(data::quotedValue(zip)));
    if (found == m_origins.cend())
        return false;
    if (found->error != 0)
        return fail(found->error, found->errorText);
    out.MajorCity = found->majorCity;
    out.State = found->state;
    out.Latitude = found->latitude;
    out.Longitude = found->longitude;
    return true;
}

void ZipIndex::appendWithin(const BoundingBox& box, const DistanceFrom& from, double radius, QStringList& out) const
{
    const Edge maxLat(box.maxLat);
    const Edge minLat(box.minLat);
    const Edge maxLon(box.maxLon);
    const Edge minLon(box.minLon);
    // Strict bounds: from the first latitude above minLat to the first not below maxLat.
    const auto first = std::partition_point(m_latitude.begin(), m_latitude.end(),
                                            [&](double latitude) { return !minLat.below(latitude); });
    const auto last =
        std::partition_point(first, m_latitude.end(), [&](double latitude) { return maxLat.above(latitude); });
    out.reserve(out.size() + (last - first));
    for (auto it = first; it != last; ++it) {
        const auto i = static_cast<std::size_t>(it - m_latitude.begin());
        const double longitude = m_longitude[i];
        if (!(maxLon.above(longitude) && minLon.below(longitude)))
            continue;
        const double d = from.to(*it, longitude);
        if (d <= radius)
            out.append(radiusEntry(d, m_tails[i]));
    }
}

} // namespace vz::geo
