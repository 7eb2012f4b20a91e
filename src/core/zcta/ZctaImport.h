#pragma once

#include "core/common/Error.h"
#include "core/common/Job.h"

#include <QHash>
#include <QString>

namespace vz::data {
class Database;
struct DatabaseSource;
} // namespace vz::data

namespace vz::zcta {

/// What an import wrote.
struct ZctaImportResult
{
    int zipCodes = 0; ///< ZIP codes (ZCTAs) with at least one ring
    qint64 rows = 0;  ///< ShapeQry rows (points)
};

/// The Census Bureau's ZCTA boundaries (TIGER/Line "tl_YYYY_us_zcta520" or the older "zcta510",
/// as .shp with .shx and .dbf, or the .zip they are published in) into ShapeQry.
///
/// Each record's ZIP code comes from its "ZCTA5CE20" (else "ZCTA5CE10") field; each ring
/// (polygon part, holes included) becomes one Area, numbered from 1 per ZIP code in file order;
/// Seq numbers the ring's points from 1, the closing point (a repeat of the first) left out;
/// State is the ZIP code's state in the master's ZipPro, NULL where ZipPro lacks the code.
/// Rings of fewer than three distinct points are skipped.
///
/// All or nothing: the old rows are replaced in one transaction that commits only after the last
/// record. A cancel (error 18) or any failure leaves ShapeQry as it was. Refused before anything
/// is written: a file that does not open, holds no polygons, lacks the ZCTA field, has a .dbf
/// whose record count differs from the shapes', or has coordinates that are projected (a .prj
/// naming a projection, or bounds beyond longitude/latitude). A file without a single ring fails
/// too, rather than empty ShapeQry. A record that cannot be read (a
/// truncated file) or a ZIP code that is not five digits fails the import there.
///
/// Progress: "Importing ZIP area boundaries... i of n" every 100 records, the empty text at the end.
class ZctaImport
{
public:
    /// Imports file into geography; states maps ZIP code to state code.
    static Result<ZctaImportResult> run(const QString& file, data::Database& geography,
                                        const QHash<QString, QString>& states, const JobControl& control);

    /// The job's form: reads the states from master's ZipPro, then imports into geography, each
    /// through a connection of its own.
    static Result<ZctaImportResult> run(const QString& file, const data::DatabaseSource& geography,
                                        const data::DatabaseSource& master, const JobControl& control);

    /// ZIP code -> state code of every ZipPro row (the first state a code has).
    static Result<QHash<QString, QString>> zipStates(data::Database& master);

    /// "Cannot import ZIP area boundaries from " + file + CR LF + the reason.
    static QString failureText(const QString& file, const Error& error);
    /// "Import complete.  " + the ZIP codes and points imported.
    static QString successText(const ZctaImportResult& result);
};

} // namespace vz::zcta
