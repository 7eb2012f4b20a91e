#pragma once

#include "core/common/Error.h"
#include "core/common/Job.h"
#include "core/export/ExportOptions.h"

#include <QString>

namespace vz {
class MessageSink;
}
namespace vz::data {
class Database;
struct DatabaseSource;
} // namespace vz::data

namespace vz::exporting {

/// What one export writes: the rows of a query (run as given, read-only) to a file.
struct ExportRequest
{
    QString sql;
    QString fileName;
    ExportFileType fileType = ExportFileType::Comma;
    bool fieldHeadings = true; ///< a first line of the result's field names
};

/// How an export ended.
struct TableExportOutcome
{
    enum Kind
    {
        Completed,
        Cancelled, ///< stopped at a cancel request; the file keeps the rows written
        NoRecords, ///< the query gave no rows; the file holds the heading line or nothing
        FileError, ///< the file could not be opened; error.description says why
        Failed,    ///< the query or a write failed; the earlier file of that name is left as it was
    };
    Kind kind = Completed;
    qint64 rowsWritten = 0;
    qint64 rowCount = 0;
    Error error;
};

/// Writes the rows of request.sql to request.fileName on the calling thread, without messages.
///
/// Comma-delimited: text fields between double quotes (a quote inside doubled), other fields
/// bare, a Null as nothing, fields joined by ",". Fixed-length: text fields of a defined size
/// left-aligned, padded or cut to that size; date/time fields left-aligned in 24 characters;
/// every other field right-aligned in 24 (its last 24 characters); a Null as blanks of the
/// field's width. Values in their general text form, Windows-1252, CR LF.
///
/// The statement runs read-only, in one read transaction, and refuses a second statement. Every
/// 100th row control hears "n of count"; the empty text follows at the end, however it ends. A
/// cancel request stops the export after the row being written.
///
/// The file is written under a temporary name and put in place when the export completes, is
/// cancelled or finds no rows; a failure leaves any earlier file of that name untouched.
TableExportOutcome writeTableExport(data::Database& db, const ExportRequest& request, const JobControl& control);

/// The export as a job runs it: opens a connection of its own from database, then writes as
/// writeTableExport() does. A connection that does not open fails before any file is touched.
TableExportOutcome exportTable(const data::DatabaseSource& database, const ExportRequest& request,
                               const JobControl& control);

/// Tells the user how an export of fileName ended: "Export completed successfully", "No records
/// found", "Export Terminated by User.", "Error opening file " + name + CR LF + the reason, or
/// "Error Detected" + CR LF + number + " " + description + CR LF. Answers whether it completed.
bool tellUser(const TableExportOutcome& outcome, const QString& fileName, MessageSink& messages);

/// Checks an export query the way the export runs it: prepared on db, read-only, and moved to
/// its first row. A query that runs and gives no rows passes.
Status testExportSql(data::Database& db, const QString& sql);

/// The listing of a failed test: "Error Detected" + CR LF, then the error's SQLState,
/// NativeError and Description lines.
QString testSqlErrorText(const Error& error);

} // namespace vz::exporting
