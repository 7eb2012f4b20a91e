/*
 * Reads and writes territory lists, one ZIP code per line. ZipOutlines loads each ZIP code's
 * outline rings from the geography database, trying kShapeTable first and kApproxTable only when
 * that table exists and the first has no rows. importTerritoryFile decodes a CP1252 file and
 * splits each line with splitDelimited. It then looks up the second field's code, names the
 * outline after the first field, and collects codes without rows in the set's missing list.
 * writeTerritoryFile writes codes back in the same two-field form.
 */
#include "core/areamaps/TerritoryImport.h"

#include "core/common/Cp1252.h"
#include "core/common/FileWriter.h"
#include "core/common/Job.h"
#include "core/data/Database.h"

#include <QFile>
#include <QFileInfo>

namespace vz::areamaps {

QByteArray territoryFileBytes(const QStringList& zipCodes)
{
    QByteArray bytes;
    bytes.reserve(zipCodes.size() * 13);
    for (const QString& zip : zipCodes) {
        const QByteArray code = cp1252::encode(zip);
        // Each code is written as both fields, name and ZIP, quoted and ended by CR LF, so
        // importTerritoryFile reads it back unchanged.
        bytes += '"' + code + "\",\"" + code + "\"\r\n";
    }
    return bytes;
}

Status writeTerritoryFile(const QString& fileName, const QStringList& zipCodes)
{
    FileWriter writer(fileName);
    if (Status opened = writer.open(); !opened)
        return opened;
    if (Status written = writer.write(territoryFileBytes(zipCodes)); !written) {
        // A failed write cancels the writer instead of committing it.
        writer.cancel();
        return written;
    }
    return writer.commit();
}

QString territoryImportName(const QString& fileName)
{
    // The last four characters are taken as the extension, so "areas.csv" becomes "areas.txt".
    return fileName.left(fileName.size() - 4) + QStringLiteral(".txt");
}

ZipOutlines::ZipOutlines(data::Database& geography) : m_db(geography)
{
    // The presence of the approximate table is checked once, when the object is built.
    m_hasApprox = m_db.hasTable(kApproxTable);
}

Result<std::optional<Territory>> ZipOutlines::outline(const QString& zipCode)
{
    auto real = readFrom(kShapeTable, zipCode);
    // Any database error, any outline found, or the lack of an approximate table ends the lookup
    // here.
    if (!real || *real || !m_hasApprox)
        return real;
    auto approx = readFrom(kApproxTable, zipCode);
    // Only outlines that come from the approximate table are flagged as approximate.
    if (approx && *approx)
        (*approx)->approximate = true;
    return approx;
}

Result<std::optional<Territory>> ZipOutlines::readFrom(const QString& table, const QString& zipCode)
{
    const QString sql = QStringLiteral("select Area, Latitude, Longitude from ") + data::quoteIdentifier(table) +
                        QStringLiteral(" where ZipCode = ? order by Area, Seq");
    auto rows = m_db.query(sql, {zipCode});
    if (!rows)
        return std::unexpected(rows.error());
    // No rows means the code is unknown; that is an empty optional, not an error.
    if (rows->RecordCount() == 0)
        return std::optional<Territory>{};
    Territory territory;
    territory.name = zipCode;
    territory.zipCode = zipCode;
    qint64 area = 0;
    bool first = true;
    for (const auto& row : rows->rows()) {
        const qint64 rowArea = row[0].toLongLong();
        const double latitude = row[1].toDouble();
        const double longitude = row[2].toDouble();
        // A new ring starts whenever the Area value changes between consecutive rows.
        if (first || rowArea != area) {
            territory.rings.emplace_back();
            area = rowArea;
            first = false;
        }
        // Points are stored as (longitude, latitude), the x and y that MapView's transform
        // expects.
        territory.rings.back().append(QPointF(longitude, latitude));
        territory.box.add(latitude, longitude);
    }
    return std::optional<Territory>{std::move(territory)};
}

// Quotes switch quoted mode on and off and are not kept, delimiters inside quotes stay in the
// field, and a doubled quote inside quotes yields one quote. For example `"a,b",c` gives "a,b" and
// "c". The result always has at least one field, so an empty line yields one empty field.
QStringList splitDelimited(const QString& line, QChar delimiter)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == delimiter) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

Result<DataSet> importTerritoryFile(data::Database& geography, const QString& fileName, const JobControl* control)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(Error{53, QStringLiteral("File not found: ") + fileName});
    // The whole file is decoded as CP1252 before it is split into lines.
    const QString text = cp1252::decode(file.readAll());
    file.close();

    DataSet set;
    set.name = QFileInfo(fileName).completeBaseName();
    ZipOutlines outlines(geography);
    const QStringList lines = text.split(QLatin1Char('\n'));
    qint64 done = 0;
    for (QString line : lines) {
        // Lines are split on LF; a trailing CR is dropped, so files with CR LF or LF endings both
        // work.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Cancellation is checked once per non-empty line, and it discards the whole set.
        if (control && control->cancelled())
            return std::unexpected(jobCancelledError());
        const QStringList fields = splitDelimited(line, QLatin1Char(','));
        // Missing fields read as empty strings, so a one-field line looks up an empty ZIP code.
        const QString name = fields.value(0).trimmed();
        const QString zip = fields.value(1).trimmed();
        auto outline = outlines.outline(zip);
        // A database error aborts the whole import, not just this line.
        if (!outline)
            return std::unexpected(outline.error());
        if (*outline) {
            (*outline)->name = name;
            set.territories.push_back(std::move(**outline));
        } else {
            set.missing.append(zip);
        }
        // Progress is reported every 100 non-empty lines against the total line count, blank lines
        // included.
        if (control && ++done % 100 == 0)
            control->progress(QString(), done, lines.size());
    }
    return set;
}

} // namespace vz::areamaps
