#include "ZipLookup.h"

#include "Database.h"
#include "common/Formats.h"
#include "common/MessageSink.h"


namespace vz::data {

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
    return trimmed.isEmpty() ? QString() : QLatin1Char('[') + trimmed + QLatin1Char(']');
}

bool ValidateZipCode(Database* db, const QString& zip, MessageSink& messages)
{
    if (!db) {
        ShowDbError(messages, 3709,
                    QStringLiteral("The connection cannot be used to perform this operation. It is either closed or "
                                   "invalid in this context."),
                    QStringLiteral("ValidateZipCode"), QString(), msgstyle::Critical);
        return false;
    }
    auto n = db->count(QStringLiteral("select ZipCode from ZipPro where ZipCode = ") + SqlQuote(zip));
    if (!n) {
        ShowDbError(messages, n.error().number, n.error().description, QStringLiteral("ValidateZipCode"), QString(),
                    msgstyle::Critical);
        return false;
    }
    return *n >= 1;
}

Result<bool> GetZipLocation(Database& db, const QString& zip, ZipLocation& location)
{
    location.ZipCode = zip;
    auto rs = db.query(QStringLiteral("Select * from ZipPro where ZipCOde = ") + SqlQuote(zip));
    if (!rs)
        return std::unexpected(rs.error());
    if (rs->RecordCount() != 0) {
        rs->MoveFirst();
        location.MajorCity = FieldText(rs->value(QStringLiteral("MajorCity")));
        location.State = FieldText(rs->value(QStringLiteral("State")));
        const QVariant lon = rs->value(QStringLiteral("Longitude"));
        const QVariant lat = rs->value(QStringLiteral("Latitude"));
        // A missing coordinate cannot be converted; the caller reports it.
        if (!lon.isValid() || !lat.isValid())
            return fail(13, QStringLiteral("Type mismatch"));
        location.Longitude = lon.toDouble();
        location.Latitude = lat.toDouble();
        return true;
    }
    location.MajorCity.clear();
    location.State.clear();
    location.Latitude = 0.0;
    location.Longitude = 0.0;
    return false;
}

QString dbErrorText(int number, const QString& description, const QString& procedureName)
{
    QString text = QStringLiteral("Error: ") + QString::number(number) + QLatin1Char(' ') + description +
                   QStringLiteral("\r\n") + procedureName + QStringLiteral("\r\n");
    if (number < 1)
        text += QStringLiteral("This database appears to be invalid or corrupt.  ") +
                QStringLiteral("Please open another database or contact the vell Software support team through ") +
                kSupportAddress;
    return text;
}

void ShowDbError(MessageSink& messages, int number, const QString& description, const QString& procedureName,
                 const QString& customText, int style)
{
    messages.restoreCursor();
    const QString text = customText.isEmpty() ? dbErrorText(number, description, procedureName) : customText;
    messages.messageBox(text, kProductTitle, style);
}

void ShowNoInfoMessage(MessageSink& messages)
{
    messages.showMessage(QStringLiteral("There is no information on file for this Zip Code."), 1);
}

} // namespace vz::data
