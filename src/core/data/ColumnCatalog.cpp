/*
 * Lists the six data tables in fixed order and builds a flat catalogue of their columns from a
 * database, with upper-cased names and a 1-based table index. FindColumn scans the catalogue
 * linearly and falls back to the blank entry 0 that the constructor puts in place.
 */
#include "core/data/ColumnCatalog.h"

#include "core/data/Database.h"
#include "core/common/Cp1252.h"

namespace vz::data {

const QStringList& DataTableNames()
{
    static const QStringList names{QStringLiteral("ZipPro"),
                                   QStringLiteral("ZipDemographic"),
                                   QStringLiteral("ZipHousehold"),
                                   QStringLiteral("Population and Age"),
                                   QStringLiteral("Household Income"),
                                   QStringLiteral("Household and Housing")};
    return names;
}

ColumnCatalog::ColumnCatalog() : m_entries(1) {}

Result<ColumnCatalog> ColumnCatalog::build(Database& db)
{
    ColumnCatalog catalog;
    const QStringList& tables = DataTableNames();
    for (qsizetype t = 0; t < tables.size(); ++t) {
        if (!db.hasTable(tables[t]))
            return fail(3265, QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                           "name or ordinal. (%1)")
                                .arg(tables[t]));
        auto cols = db.columns(tables[t]);
        if (!cols)
            return std::unexpected(cols.error());
        for (const FieldInfo& f : *cols) {
            // The check runs before each push, so the catalogue holds at most 32768 entries, entry
            // 0 included.
            if (catalog.m_entries.size() > 32767)
                return fail(-1, QStringLiteral("Too many columns in the data tables."));
            // A column name found in two tables is kept twice, and FindColumn returns the one from
            // the earlier table.
            catalog.m_entries.push_back(
                ColumnInfo{cp1252::upper(f.name), static_cast<qint16>(t + 1), f.type, f.definedSize});
        }
    }
    return catalog;
}

const ColumnInfo& ColumnCatalog::FindColumn(const QString& name) const
{
    // The scan starts at 1, so entry 0 is never matched, even by an empty name.
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i].Name == name)
            return m_entries[i];
    }
    return m_entries[0];
}

} // namespace vz::data
