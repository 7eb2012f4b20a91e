#pragma once

#include "core/data/ZipLookup.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vz {
class MessageSink;
}
namespace vz::data {
class Database;
}

namespace vz::geo {

/// Writes a radius result list to a text file: one line per entry pairing the reference ZIP
/// code with the ZIP code of the entry and the entry's distance. A name ending in "txt" (any
/// case) gets fixed-width lines of 121 characters; any other name quoted comma-delimited lines
/// under a header. Windows-1252, CR LF.
///
/// Runs on the caller's thread. Every 100 entries (from the first) the progress callback gets
/// "i of n"; it is where the caller lets pending events run, so a cancel request made there
/// stops the export after the current line, and the file keeps the lines written so far.
class RadiusExport
{
public:
    /// source: the reference location (ZIP code, city and state written as stored).
    RadiusExport(data::Database& db, data::ZipLocation source, QStringList entries);

    void setProgress(std::function<void(const QString&)> progress) { m_progress = std::move(progress); }

    /// Asks a running export to stop after the line it is writing.
    void requestCancel() { m_cancel = true; }

    /// Writes fileName and answers whether the export completed. The user hears through
    /// messages of an empty list ("No records found", nothing written), of a cancelled export
    /// ("Export Terminated by User.") and of a file that cannot be opened or written ("Error
    /// opening file " + name + CR LF + the reason). A failed write leaves any earlier file of
    /// that name as it was. The progress text is cleared at the end.
    bool run(const QString& fileName, MessageSink& messages);

    /// Whether a file name asks for the fixed-width form.
    static bool isFixedWidth(const QString& fileName);
    /// The header line of the comma-delimited form, without line end.
    static QString csvHeader();
    /// One line, without line end, for the reference and a destination and its distance text.
    static QString csvLine(const data::ZipLocation& source, const data::ZipLocation& dest, const QString& distance);
    static QString fixedLine(const data::ZipLocation& source, const data::ZipLocation& dest, const QString& distance);

private:
    void progress(const QString& text);

    data::Database& m_db;
    data::ZipLocation m_source;
    QStringList m_entries;
    std::function<void(const QString&)> m_progress;
    bool m_cancel = false;
};

} // namespace vz::geo
