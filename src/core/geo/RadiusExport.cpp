#include "core/geo/RadiusExport.h"

#include "core/geo/RadiusSearch.h"
#include "core/geo/VectorState.h"
#include "core/common/Cp1252.h"
#include "core/common/MessageSink.h"

#include <QSaveFile>

namespace vz::geo {
namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QString fit(const QString& text, int width)
{
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

QString quoted(const QString& text)
{
    // Embedded double quotes stay as they are: readers of these files expect the plain form.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

RadiusExport::RadiusExport(data::Database& db, data::ZipLocation source, QStringList entries)
    : m_db(db)
    , m_source(std::move(source))
    , m_entries(std::move(entries))
{
}

bool RadiusExport::isFixedWidth(const QString& fileName)
{
    return cp1252::upper(fileName.right(3)) == QLatin1String("TXT");
}

QString RadiusExport::csvHeader()
{
    const QStringList names = {QStringLiteral("Reference Zip"), QStringLiteral("Reference City"),
                               QStringLiteral("Reference State"), QStringLiteral("Dest Zip"),
                               QStringLiteral("Dest City"), QStringLiteral("Dest State"), QStringLiteral("Distance")};
    QStringList fields;
    for (const QString& name : names)
        fields.append(quoted(name));
    return fields.join(QLatin1Char(','));
}

QString RadiusExport::csvLine(const data::ZipLocation& source, const data::ZipLocation& dest, const QString& distance)
{
    const QStringList fields = {quoted(fit(source.ZipCode, 5)), quoted(source.MajorCity), quoted(source.State),
                                quoted(dest.ZipCode),           quoted(dest.MajorCity),   quoted(dest.State),
                                quoted(distance)};
    return fields.join(QLatin1Char(','));
}

QString RadiusExport::fixedLine(const data::ZipLocation& source, const data::ZipLocation& dest,
                                const QString& distance)
{
    // The record keeps its width: a distance of 10000 miles or more loses its last decimal.
    return fit(source.ZipCode, 5) + fit(source.MajorCity, 50) + fit(source.State, 2) + fit(dest.ZipCode, 5) +
           fit(dest.MajorCity, 50) + fit(dest.State, 2) + fit(distance, 7);
}

void RadiusExport::progress(const QString& text)
{
    if (m_progress)
        m_progress(text);
}

bool RadiusExport::run(const QString& fileName, MessageSink& messages)
{
    if (m_entries.isEmpty()) {
        messages.showMessage(QStringLiteral("No records found"), 1);
        return false;
    }

    // Written under a temporary name and put in place at the end, so a failing disk or a
    // database error never leaves a half-written file where a good one was.
    QSaveFile file(fileName);
    const auto fileError = [&](const QString& reason) {
        file.cancelWriting();
        progress(QString());
        messages.showMessage(QStringLiteral("Error opening file ") + fileName + kLineEnd + reason, 2);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fileError(file.errorString());

    const bool fixed = isFixedWidth(fileName);
    if (!fixed && file.write(cp1252::encode(csvHeader() + kLineEnd)) < 0)
        return fileError(file.errorString());

    clearUpperVectorState();
    m_cancel = false;
    bool cancelled = false;
    const qsizetype count = m_entries.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i % 100 == 0)
            progress(QString::number(i) + QStringLiteral(" of ") + QString::number(count));

        const QString& entry = m_entries.at(i);
        data::ZipLocation dest;
        // An entry whose ZIP code is no longer on file is written with an empty city and state.
        if (auto found = data::GetZipLocation(m_db, entryZipCode(entry), dest); !found) {
            file.cancelWriting();
            progress(QString());
            messages.showMessage(QStringLiteral("Database Error ") + QString::number(found.error().number) + kLineEnd +
                                     found.error().description,
                                 2);
            return false;
        }
        const QString line = fixed ? fixedLine(m_source, dest, entryDistance(entry))
                                   : csvLine(m_source, dest, entryDistance(entry));
        if (file.write(cp1252::encode(line + kLineEnd)) < 0)
            return fileError(file.errorString());

        if (m_cancel) {
            cancelled = true;
            break;
        }
    }

    // A cancelled export keeps the lines written so far.
    if (!file.commit())
        return fileError(file.errorString());
    progress(QString());

    if (cancelled) {
        m_cancel = false;
        messages.showMessage(QStringLiteral("Export Terminated by User."), 1);
        return false;
    }
    return true;
}

} // namespace vz::geo
