#pragma once

#include "core/common/Error.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vz::data {

class Database;

/// One column of the six data tables, as the report engine looks it up.
struct ColumnInfo
{
    QString Name; ///< upper case
    qint16 TableIndex = 0; ///< 1-based index into DataTableNames
    qint32 Type = 0;
    qint32 DefinedSize = 0;
};

/// The six data tables whose columns reports may name, in their fixed order.
const QStringList& DataTableNames();

/// Columns of the six data tables in table order; entry 0 is the empty entry a failed lookup gives.
class ColumnCatalog
{
public:
    ColumnCatalog();

    /// Reads the columns of the six tables. A missing table or query fails the build.
    static Result<ColumnCatalog> build(Database& db);

    /// First entry whose Name equals name exactly (callers pass upper case); entry 0 if none.
    const ColumnInfo& FindColumn(const QString& name) const;

    const std::vector<ColumnInfo>& entries() const { return m_entries; }

private:
    std::vector<ColumnInfo> m_entries;
};

} // namespace vz::data
