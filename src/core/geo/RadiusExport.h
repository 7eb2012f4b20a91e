#pragma once

#include "core/common/Error.h"
#include "core/common/Job.h"
#include "core/data/ZipLookup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vz {
class MessageSink;
}
namespace vz::data {
class Database;
struct DatabaseSource;
} // namespace vz::data

namespace vz::geo {

class ZipIndex;

/// How an export of the radius list ended.
struct ExportOutcome
{
    enum Kind
    {
        Completed,
        Cancelled,     ///< stopped at a cancel request; the file keeps the lines written
        NoRecords,     ///< an empty list; nothing written
        FileError,     ///< the file could not be opened or written; error.description says why
        DatabaseError, ///< a connection or lookup failed; error is the engine's
    };
    Kind kind = Completed;
    /// Entries written to the file (the header line not counted).
    int linesWritten = 0;
    Error error;
};

/// Writes a radius result list to a text file: one line per entry pairing the reference ZIP
/// code with the ZIP code of the entry and the entry's distance. A name ending in "txt" (any
/// case) gets fixed-width lines of 121 characters; any other name quoted comma-delimited lines
/// under a header. Windows-1252, CR LF.
///
/// The file is written under a temporary name and put in place at the end: a failing write (a
/// full disk) or a database error leaves any earlier file of that name as it was, and a
/// cancelled export puts the lines written so far in place.
class RadiusExport
{
public:
    /// source: the reference location (ZIP code, city and state written as stored).
    RadiusExport(data::Database& db, data::ZipLocation source, QStringList entries);
    /// Looks the entries up in an index in memory (immutable, so it may cross threads) instead of
    /// a database.
    RadiusExport(std::shared_ptr<const ZipIndex> index, data::ZipLocation source, QStringList entries);
    RadiusExport(const RadiusExport&) = delete;
    RadiusExport& operator=(const RadiusExport&) = delete;

    /// Writes fileName on the calling thread, without messages. Every 100 entries (from the
    /// first) control hears "i of n"; the empty text follows at the end, however it ends. A
    /// cancel request stops the export after the line being written.
    ExportOutcome write(const QString& fileName, const JobControl& control);

    /// Tells the user how an export of fileName ended: "No records found", "Export Terminated
    /// by User.", "Error opening file " + name + CR LF + the reason, or the database error.
    /// Answers whether the export completed (which has no message of its own here).
    static bool tellUser(const ExportOutcome& outcome, const QString& fileName, MessageSink& messages);

    /// write() and tellUser() on the caller's thread, progress through setProgress(): where the
    /// caller lets pending events run, so a requestCancel() made there stops the export.
    bool run(const QString& fileName, MessageSink& messages);
    void setProgress(std::function<void(const QString&)> progress) { m_progress = std::move(progress); }
    void requestCancel() { m_control.cancel(); }

    /// Whether a file name asks for the fixed-width form.
    static bool isFixedWidth(const QString& fileName);
    /// The header line of the comma-delimited form, without line end.
    static QString csvHeader();
    /// One line, without line end, for the reference and a destination and its distance text.
    static QString csvLine(const data::ZipLocation& source, const data::ZipLocation& dest, const QString& distance);
    static QString fixedLine(const data::ZipLocation& source, const data::ZipLocation& dest, const QString& distance);

private:
    RadiusExport(data::Database* db, std::shared_ptr<const ZipIndex> index, data::ZipLocation source,
                 QStringList entries);
    Result<bool> lookUp(const QString& zip, data::ZipLocation& dest);

    data::Database* m_db;
    std::shared_ptr<const ZipIndex> m_index;
    data::ZipLocation m_source;
    QStringList m_entries;
    std::function<void(const QString&)> m_progress;
    JobControl m_control;
};

/// The export as a job runs it: opens a connection of its own from database, then writes as
/// RadiusExport::write() does. An empty list ends before the connection is opened, a connection
/// that does not open before any file is touched.
/// With an index, the entries are looked up there and no connection is opened.
ExportOutcome exportRadiusList(const data::DatabaseSource& database, const data::ZipLocation& source,
                               const QStringList& entries, const QString& fileName, const JobControl& control,
                               std::shared_ptr<const ZipIndex> index = {});

} // namespace vz::geo
