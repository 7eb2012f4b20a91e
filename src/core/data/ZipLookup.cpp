/*
 * Helpers around the ZipPro table and its error messages. ZIP codes are trimmed by quotedValue and
 * bound as parameters when ValidateZipCode or GetZipLocation look up one code. The other helpers
 * build SQL literals and identifiers and the database error text sent to a MessageSink.
 * GetZipLocation and coordinateValue return failures to the caller as an Error. ValidateZipCode
 * shows them through ShowDbError and answers false.
 */
#include "core/data/ZipLookup.h"

#include "core/data/Database.h"
#include "core/common/Formats.h"
#include "core/common/MessageSink.h"

namespace vz::data {

// Binding this instead of splicing the literal gives the same comparison, keeps one prepared
// statement for every code and leaves nothing of the input to be read as SQL.
QString quotedValue(const QString& value)
{
    const QString text = fmt::trimBlanks(value);
    // A blank code becomes one space, the text SqlQuote's literal stands for, so it compares as "
    // " rather than as empty.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

Result<double> coordinateValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    // Values the engine already typed as numbers convert directly; anything else is checked as
    // text first.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    default:
        break;
    }
    const QString text = FieldText(value);
    // Text that fmt::isNumeric rejects fails with 13 instead of reading as 0.
    if (!fmt::isNumeric(text))
        return fail(13, QStringLiteral("Type mismatch"));
    return fmt::numericValue(text);
}

QString SqlQuote(const QString& value)
{
    QString text = fmt::trimBlanks(value);
    if (text.isEmpty())
        return QStringLiteral("' '");
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString SqlBracket(const QString& name)
{
    const QString trimmed = fmt::trimBlanks(name);
    return trimmed.isEmpty() ? QString() : quoteIdentifier(trimmed);
}

bool ValidateZipCode(Database* db, const QString& zip, MessageSink& messages)
{
    // A null connection goes through the same message path as a failed query, so the caller sees
    // one answer: false.
    if (!db) {
        const Error closed = connectionUnusableError();
        ShowDbError(messages, closed.number, closed.description, QStringLiteral("ValidateZipCode"), QString(),
                    msgstyle::Critical);
        return false;
    }
    // A query (not a bare count) so that a ZipPro kept as a link table is attached on first use.
    auto rs = db->query(QStringLiteral("select ZipCode from ZipPro where ZipCode = ?1"), {quotedValue(zip)});
    if (!rs) {
        ShowDbError(messages, rs.error().number, rs.error().description, QStringLiteral("ValidateZipCode"), QString(),
                    msgstyle::Critical);
        return false;
    }
    return rs->RecordCount() >= 1;
}

Result<bool> GetZipLocation(Database& db, const QString& zip, ZipLocation& location)
{
    // Every output field is reset first, so a code not on file, or an error, leaves nothing from
    // an earlier lookup.
    location.ZipCode = zip;
    location.MajorCity.clear();
    location.State.clear();
    location.Latitude = 0.0;
    location.Longitude = 0.0;
    // Only the four fields used: the whole row costs three times as much per lookup.
    auto rs = db.query(QStringLiteral("Select MajorCity, State, Latitude, Longitude from ZipPro where ZipCode = ?1"),
                       {quotedValue(zip)});
    if (!rs)
        return std::unexpected(rs.error());
    if (rs->RecordCount() == 0)
        return false;
    rs->MoveFirst();
    // Both coordinates are converted before anything is stored, so a type mismatch leaves city and
    // state empty too.
    auto lon = coordinateValue(rs->value(QStringLiteral("Longitude")));
    if (!lon)
        return std::unexpected(lon.error());
    auto lat = coordinateValue(rs->value(QStringLiteral("Latitude")));
    if (!lat)
        return std::unexpected(lat.error());
    location.MajorCity = FieldText(rs->value(QStringLiteral("MajorCity")));
    location.State = FieldText(rs->value(QStringLiteral("State")));
    location.Longitude = *lon;
    location.Latitude = *lat;
    return true;
}

QString dbErrorText(int number, const QString& description, const QString& procedureName, const QString& supportAddress)
{
    QString text = QStringLiteral("Error: ") + QString::number(number) + QLatin1Char(' ') + description +
                   QStringLiteral("\r\n") + procedureName + QStringLiteral("\r\n");
    // For number 0 or -14 the advice follows the procedure line; for 13 the text ends after the
    // procedure line.
    if (number < 1)
        text += QStringLiteral("This database appears to be invalid or corrupt.  ") +
                QStringLiteral("Please open another database or contact the vell Software support team through ") +
                supportAddress;
    return text;
}

void ShowDbError(MessageSink& messages, int number, const QString& description, const QString& procedureName,
                 const QString& customText, int style)
{
    const QString text =
        customText.isEmpty() ? dbErrorText(number, description, procedureName, messages.supportAddress()) : customText;
    messages.messageBox(text, kProductTitle, style);
}

void ShowNoInfoMessage(MessageSink& messages)
{
    messages.showMessage(QStringLiteral("There is no information on file for this Zip Code."), 1);
}

} // namespace vz::data
