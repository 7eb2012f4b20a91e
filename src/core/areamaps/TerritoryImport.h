#pragma once

#include "core/areamaps/AreaMap.h"
#include "core/common/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vz {
class JobControl;
}
namespace vz::data {
class Database;
}

namespace vz::areamaps {

/// The territory work file's contents for a list of ZIP codes: one line per code in list order,
/// no heading, each line the code twice in double quotes, comma-separated, ended by CR LF.
QByteArray territoryFileBytes(const QStringList& zipCodes);
/// Writes the work file (replacing what the name holds); the error names the system's reason.
Status writeTerritoryFile(const QString& fileName, const QStringList& zipCodes);
/// The name the work file is imported under: its last four characters replaced by ".txt".
QString territoryImportName(const QString& fileName);

/// The tables ZIP outlines are read from: real tabulation areas first, approximate areas after.
inline const QString kShapeTable = QStringLiteral("ShapeQry");
inline const QString kApproxTable = QStringLiteral("ZipAreaApprox");

/// Reads ZIP outlines from a geography database: from ShapeQry when it holds rows for the code,
/// else from ZipAreaApprox when that table exists (marked approximate). Each area number is one
/// ring, its points by Seq. One reader per connection and thread.
class ZipOutlines
{
public:
    explicit ZipOutlines(data::Database& geography);
    /// The code's outline; nullopt when neither table has it. Database errors are passed on.
    Result<std::optional<Territory>> outline(const QString& zipCode);

private:
    Result<std::optional<Territory>> readFrom(const QString& table, const QString& zipCode);
    data::Database& m_db;
    bool m_hasApprox = false;
};

/// Imports a territory file (column 1 the territory name, column 2 the ZIP code, comma
/// delimited, fields optionally in double quotes) as a data set named after the file: each ZIP
/// code becomes its outline; codes without one are listed in missing. Stops with
/// jobCancelledError() when control asks. Fails when the file cannot be read.
Result<DataSet> importTerritoryFile(data::Database& geography, const QString& fileName, const JobControl* control = nullptr);

/// The fields of one delimited line; double quotes around a field are taken off ("" inside
/// stands for one quote).
QStringList splitDelimited(const QString& line, QChar delimiter);

} // namespace vz::areamaps
