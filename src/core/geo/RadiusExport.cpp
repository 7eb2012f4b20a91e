/*
 * Writes a list of radius search results to a text file, one line per entry, looking up the city
 * and state of each entry's ZIP code in either an in-memory index or a database. The public
 * constructors both hand off to a private one that stores either a database pointer or an index.
 * write() opens a FileWriter and, for comma-delimited output, writes the header first. It then
 * looks up each entry, builds a fixed-width or CSV line, encodes it as Windows-1252 and writes it,
 * and finally commits the file. run() and exportRadiusList() are two entry points into write(),
 * and tellUser() turns the outcome into a message.
 */
#include "core/geo/RadiusExport.h"

#include "core/geo/RadiusSearch.h"
#include "core/geo/VectorState.h"
#include "core/geo/ZipIndex.h"
#include "core/common/Cp1252.h"
#include "core/common/MessageSink.h"
#include "core/common/FileWriter.h"
#include "core/data/DatabaseSource.h"
#include "core/data/Transaction.h"

#include <optional>

namespace vz::geo {
namespace {

// Used both between file lines and inside the file-error message, between the file name and the
// reason.
const QString kLineEnd = QStringLiteral("\r\n");

// Only the header goes through this; data fields are quoted by appendQuoted.
QString quoted(const QString& text)
{
    // Embedded double quotes stay as they are: readers of these files expect the plain form.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// An empty index makes lookUp() go to the database.
RadiusExport::RadiusExport(data::Database& db, data::ZipLocation source, QStringList entries)
    : RadiusExport(&db, {}, std::move(source), std::move(entries))
{
}

RadiusExport::RadiusExport(std::shared_ptr<const ZipIndex> index, data::ZipLocation source, QStringList entries)
    : RadiusExport(nullptr, std::move(index), std::move(source), std::move(entries))
{
}

// The lambda captures this, so a copy would keep reporting through the original's m_progress; that
// is why copying is deleted.
RadiusExport::RadiusExport(data::Database* db, std::shared_ptr<const ZipIndex> index, data::ZipLocation source,
                           QStringList entries)
    : m_db(db)
    , m_index(std::move(index))
    , m_source(std::move(source))
    , m_entries(std::move(entries))
    , m_control([this](const QString& text, qint64, qint64) {
        // With no progress callback set, the text is dropped; the position and total are ignored
        // either way.
        if (m_progress)
            m_progress(text);
    })
{
}

bool RadiusExport::isFixedWidth(const QString& fileName)
{
    // Checks only the last three characters, so "list.TxT" and even "mytxt" get fixed width, while
    // "list.csv" gets CSV.
    return cp1252::upper(fileName.right(3)) == QLatin1String("TXT");
}

QString RadiusExport::csvHeader()
{
    const QStringList names = {QStringLiteral("Reference Zip"), QStringLiteral("Reference City"),
                               QStringLiteral("Reference State"), QStringLiteral("Dest Zip"),
                               QStringLiteral("Dest City"), QStringLiteral("Dest State"), QStringLiteral("Distance")};
    QStringList fields;
    // Seven quoted names joined by commas; no line end is added here.
    for (const QString& name : names)
        fields.append(quoted(name));
    return fields.join(QLatin1Char(','));
}

namespace {

// One line is built in one string: a line per entry is the export's whole work.
void appendQuoted(QString& line, QStringView text, bool comma = true)
{
    // csvLine() writes its first field by hand, so every call it makes keeps the leading comma.
    if (comma)
        line += QLatin1Char(',');
    line += QLatin1Char('"');
    line += text;
    line += QLatin1Char('"');
}

void appendFitted(QString& line, QStringView text, qsizetype width)
{
    // Cuts to width, then pads with blanks: "Springfield" at width 5 becomes "Sprin", and "123"
    // becomes "123  ".
    const QStringView kept = text.left(width);
    line += kept;
    for (qsizetype i = kept.size(); i < width; ++i)
        line += QLatin1Char(' ');
}

} // namespace

QString RadiusExport::csvLine(const data::ZipLocation& source, const data::ZipLocation& dest, const QString& distance)
{
    QString line;
    line.reserve(48 + source.MajorCity.size() + dest.MajorCity.size() + distance.size());
    line += QLatin1Char('"');
    // The reference ZIP code is fitted to 5 characters inside its quotes; the destination ZIP code
    // is quoted as stored.
    appendFitted(line, source.ZipCode, 5);
    line += QLatin1Char('"');
    appendQuoted(line, source.MajorCity);
    appendQuoted(line, source.State);
    appendQuoted(line, dest.ZipCode);
    appendQuoted(line, dest.MajorCity);
    appendQuoted(line, dest.State);
    appendQuoted(line, distance);
    return line;
}

QString RadiusExport::fixedLine(const data::ZipLocation& source, const data::ZipLocation& dest,
                                const QString& distance)
{
    // The record keeps its width: a distance of 10000 miles or more loses its last decimal.
    QString line;
    // 5 + 50 + 2 + 5 + 50 + 2 + 7 = 121 characters.
    line.reserve(121);
    appendFitted(line, source.ZipCode, 5);
    appendFitted(line, source.MajorCity, 50);
    appendFitted(line, source.State, 2);
    appendFitted(line, dest.ZipCode, 5);
    appendFitted(line, dest.MajorCity, 50);
    appendFitted(line, dest.State, 2);
    // "0012.35" fits in 7; "10000.00" is cut to "10000.0".
    appendFitted(line, distance, 7);
    return line;
}

ExportOutcome RadiusExport::write(const QString& fileName, const JobControl& control)
{
    ExportOutcome out;
    if (m_entries.isEmpty()) {
        out.kind = ExportOutcome::NoRecords;
        return out;
    }

    FileWriter file(fileName);
    // Every failure reports 0 lines and clears the progress text, whatever was written before.
    const auto failed = [&](ExportOutcome::Kind kind, Error error) {
        file.cancel();
        control.progress(QString());
        // Nothing is put in place.
        out.linesWritten = 0;
        out.kind = kind;
        out.error = std::move(error);
        return out;
    };
    const auto fileError = [&](const Status& status) { return failed(ExportOutcome::FileError, status.error()); };
    if (auto ok = file.open(); !ok)
        return fileError(ok);

    // The same test chooses both whether a header is written and which line builder is used.
    const bool fixed = isFixedWidth(fileName);
    if (!fixed) {
        if (auto ok = file.write(cp1252::encode(csvHeader() + kLineEnd)); !ok)
            return fileError(ok);
    }

    // One read transaction for every lookup, instead of one per lookup; it ends with this call.
    std::optional<data::Transaction> reading;
    // With an index there is nothing to read; a transaction already open on the connection serves
    // as the read transaction.
    if (!m_index && !m_db->inTransaction()) {
        auto begun = data::Transaction::begin(*m_db);
        if (!begun)
            return failed(ExportOutcome::DatabaseError, begun.error());
        reading.emplace(std::move(*begun));
    }

    // Clears the upper AVX register state where the CPU has AVX; elsewhere it does nothing.
    clearUpperVectorState();
    const qsizetype count = m_entries.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Progress goes out at 0, 100, 200 and so on: 250 entries give "0 of 250", "100 of 250"
        // and "200 of 250".
        if (i % 100 == 0)
            control.progress(QString::number(i) + QStringLiteral(" of ") + QString::number(count), i, count);

        const QString& entry = m_entries.at(i);
        data::ZipLocation dest;
        // An entry whose ZIP code is no longer on file is written with an empty city and state.
        if (auto found = lookUp(entryZipCode(entry), dest); !found)
            return failed(ExportOutcome::DatabaseError, found.error());
        // The distance text is copied from the entry, not recomputed, so the file shows what the
        // list showed.
        QString line = fixed ? fixedLine(m_source, dest, entryDistance(entry))
                             : csvLine(m_source, dest, entryDistance(entry));
        line += kLineEnd;
        if (auto ok = file.write(cp1252::encode(line)); !ok)
            return fileError(ok);
        // The count rises before the cancel check, so the line that was being written when cancel
        // arrived is counted.
        ++out.linesWritten;

        // Breaking out of the loop still reaches commit(), so a cancelled export keeps its lines.
        if (control.cancelled()) {
            out.kind = ExportOutcome::Cancelled;
            break;
        }
    }

    // A cancelled export keeps the lines written so far.
    if (auto ok = file.commit(); !ok)
        return fileError(ok);
    control.progress(QString());
    return out;
}

Result<bool> RadiusExport::lookUp(const QString& zip, data::ZipLocation& dest)
{
    // Every public constructor supplies one of the two sources, so m_db is set whenever there is
    // no index.
    return m_index ? m_index->location(zip, dest) : data::GetZipLocation(*m_db, zip, dest);
}

bool RadiusExport::tellUser(const ExportOutcome& outcome, const QString& fileName, MessageSink& messages)
{
    // Only Completed answers true. Cancelled and NoRecords show level 1 messages; both error kinds
    // show level 2.
    switch (outcome.kind) {
    case ExportOutcome::Completed:
        return true;
    case ExportOutcome::Cancelled:
        messages.showMessage(QStringLiteral("Export Terminated by User."), 1);
        break;
    case ExportOutcome::NoRecords:
        messages.showMessage(QStringLiteral("No records found"), 1);
        break;
    case ExportOutcome::FileError:
        messages.showMessage(QStringLiteral("Error opening file ") + fileName + kLineEnd + outcome.error.description, 2);
        break;
    case ExportOutcome::DatabaseError:
        messages.showMessage(databaseErrorText(outcome.error), 2);
        break;
    }
    return false;
}

bool RadiusExport::run(const QString& fileName, MessageSink& messages)
{
    // run() passes the member m_control, whose progress reaches m_progress through the
    // constructor's lambda. requestCancel() acts on this same object.
    m_control.reset();
    const ExportOutcome outcome = write(fileName, m_control);
    m_control.reset();
    return tellUser(outcome, fileName, messages);
}

ExportOutcome exportRadiusList(const data::DatabaseSource& database, const data::ZipLocation& source,
                               const QStringList& entries, const QString& fileName, const JobControl& control,
                               std::shared_ptr<const ZipIndex> index)
{
    // An empty list returns NoRecords before any connection is opened or file touched.
    if (entries.isEmpty())
        return ExportOutcome{ExportOutcome::NoRecords, 0, {}};
    if (index)
        return RadiusExport(std::move(index), source, entries).write(fileName, control);
    // If the connection fails to open, the function returns before any file is opened.
    auto db = database.open();
    if (!db)
        return ExportOutcome{ExportOutcome::DatabaseError, 0, db.error()};
    return RadiusExport(**db, source, entries).write(fileName, control);
}

} // namespace vz::geo
