/*
 * Loads state and county outline rings from a geography database and ZIP centres from a master
 * database, and caches each result in a per-connection slot of the Database. Each of() returns the
 * cached data or loads it and stores it there, while keep() installs data loaded on another
 * connection. The cached data is shared as a pointer to const. Only a successful load is cached,
 * so a failed one is attempted again on the next call.
 */
#include "core/areamaps/BaseLayer.h"

#include "core/data/Database.h"

#include <sqlite3.h>

#include <algorithm>

namespace vz::areamaps {
namespace {

// These are the slot names under which a connection keeps the loaded data; of() and keep() for the
// same type must use the same name.
const std::string kShapesKey = "areamaps.BaseShapes";
const std::string kCentresKey = "areamaps.ZipCentres";

/// Reads rings of (key, part, latitude, longitude) rows ordered by key, part and sequence.
/// Straight through the C API: these are tens of thousands of rows read once.
Status readRings(data::Database& db, const QString& table, const QString& key, std::vector<BaseRing>& rings)
{
    // A missing table counts as success and adds no rings.
    if (!db.hasTable(table))
        return {};
    // Ordering by key, then Part, then Seq keeps each ring's points together and in drawing order,
    // which the grouping loop depends on.
    const QString sql = QStringLiteral("select ") + data::quoteIdentifier(key) +
                        QStringLiteral(", Part, Latitude, Longitude from ") + data::quoteIdentifier(table) +
                        QStringLiteral(" order by ") + data::quoteIdentifier(key) + QStringLiteral(", Part, Seq");
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK)
        return std::unexpected(data::sqliteError(db.handle()));
    const data::Statement statement(raw);
    QByteArray lastKey;
    qint64 lastPart = -1;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        // A NULL key is read as an empty key.
        const QByteArray rowKey(keyText ? keyText : "");
        const qint64 part = sqlite3_column_int64(raw, 1);
        const double latitude = sqlite3_column_double(raw, 2);
        const double longitude = sqlite3_column_double(raw, 3);
        // A new ring starts whenever the key or part changes. For example, rows keyed (06,1),
        // (06,1), (06,2), (08,1) give three rings with 2, 1 and 1 points.
        if (rings.empty() || rowKey != lastKey || part != lastPart) {
            rings.emplace_back();
            lastKey = rowKey;
            lastPart = part;
        }
        // Points are stored with x as longitude and y as latitude, the same as Territory rings.
        rings.back().points.append(QPointF(longitude, latitude));
        rings.back().box.add(latitude, longitude);
    }
    // Stepping ends on anything other than a row: SQLITE_DONE means the table was read through,
    // and anything else is reported as the SQLite error.
    if (rc != SQLITE_DONE)
        return std::unexpected(data::sqliteError(db.handle()));
    // Rings are appended to the caller's vector, which is never cleared here.
    return {};
}

} // namespace

Result<std::shared_ptr<const BaseShapes>> BaseShapes::load(data::Database& geography)
{
    auto shapes = std::make_shared<BaseShapes>();
    // States are read before counties, and the first failure ends the load with no shapes
    // returned.
    if (Status s = readRings(geography, QStringLiteral("StateShape"), QStringLiteral("StateFIPS"), shapes->states); !s)
        return std::unexpected(s.error());
    if (Status s = readRings(geography, QStringLiteral("CountyShape"), QStringLiteral("CountyFIPS"), shapes->counties);
        !s)
        return std::unexpected(s.error());
    return std::shared_ptr<const BaseShapes>(std::move(shapes));
}

Result<std::shared_ptr<const BaseShapes>> BaseShapes::of(data::Database& geography)
{
    // This is a reference to the connection's slot, so assigning to it stores the data with the
    // connection.
    std::shared_ptr<void>& kept = geography.keptData(kShapesKey);
    if (kept)
        return std::static_pointer_cast<const BaseShapes>(kept);
    auto loaded = load(geography);
    if (loaded)
        kept = std::const_pointer_cast<BaseShapes>(*loaded);
    return loaded;
}

void BaseShapes::keep(data::Database& geography, std::shared_ptr<const BaseShapes> shapes)
{
    geography.keptData(kShapesKey) = std::const_pointer_cast<BaseShapes>(std::move(shapes));
}

Result<std::shared_ptr<const ZipCentres>> ZipCentres::load(data::Database& master)
{
    auto result = std::make_shared<ZipCentres>();
    // Without a ZipPro table, the result is an empty list returned as success, and of() caches it
    // like any other result.
    if (!master.hasTable(QStringLiteral("ZipPro")))
        return std::shared_ptr<const ZipCentres>(std::move(result));
    // Rows with a zero latitude or zero longitude are skipped as having no coordinate.
    auto rows = master.query(
        QStringLiteral("select ZipCode, Latitude, Longitude from ZipPro where Latitude <> 0 and Longitude <> 0"));
    if (!rows)
        return std::unexpected(rows.error());
    result->centres.reserve(static_cast<std::size_t>(rows->RecordCount()));
    for (const auto& row : rows->rows())
        result->centres.push_back(Centre{row[2].toDouble(), row[1].toDouble(), row[0].toString()});
    // The centres are sorted by ascending longitude; the order among equal longitudes is
    // unspecified.
    std::sort(result->centres.begin(), result->centres.end(),
              [](const Centre& a, const Centre& b) { return a.longitude < b.longitude; });
    return std::shared_ptr<const ZipCentres>(std::move(result));
}

Result<std::shared_ptr<const ZipCentres>> ZipCentres::of(data::Database& master)
{
    std::shared_ptr<void>& kept = master.keptData(kCentresKey);
    if (kept)
        return std::static_pointer_cast<const ZipCentres>(kept);
    auto loaded = load(master);
    if (loaded)
        kept = std::const_pointer_cast<ZipCentres>(*loaded);
    return loaded;
}

void ZipCentres::keep(data::Database& master, std::shared_ptr<const ZipCentres> centres)
{
    master.keptData(kCentresKey) = std::const_pointer_cast<ZipCentres>(std::move(centres));
}

} // namespace vz::areamaps
