#include "core/reports/ReportGenerator.h"

#include "core/app/Settings.h"
#include "core/common/Cp1252.h"
#include "core/common/Formats.h"
#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/data/Database.h"
#include "core/data/RecordSet.h"
#include "core/data/ZipLookup.h"

#include <QFile>

namespace vz::reports {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

QString timeZoneText(const QVariant& value)
{
    if (isNull(value))
        return QStringLiteral("GMT");
    const double hours =
        value.userType() == QMetaType::QString ? fmt::numericValue(value.toString()) : value.toDouble();
    if (hours == 5)
        return QStringLiteral("Eastern Standard Time");
    if (hours == 6)
        return QStringLiteral("Central Standard Time");
    if (hours == 7)
        return QStringLiteral("Mountain Standard Time");
    if (hours == 8)
        return QStringLiteral("Pacific Standard Time");
    return QStringLiteral("GMT") + fmt::picture(hours, u"#0");
}

QString classificationText(const QVariant& value)
{
    const QString code = isNull(value) ? QString() : value.toString();
    if (code == u"U")
        return QStringLiteral("Unique");
    if (code == u"M")
        return QStringLiteral("APO/FPO Military");
    if (code == u"P")
        return QStringLiteral("PO Box ZIP");
    return QStringLiteral("Non-Unique");
}

QString facilityText(const QVariant& value)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("B"), QStringLiteral("Branch")},
        {QStringLiteral("C"), QStringLiteral("Community Post Office")},
        {QStringLiteral("N"), QStringLiteral("Non-Postal Community")},
        {QStringLiteral("P"), QStringLiteral("Post Office")},
        {QStringLiteral("S"), QStringLiteral("Station")},
        {QStringLiteral("U"), QStringLiteral("Urbanization")},
    };
    return names.value(isNull(value) ? QString() : value.toString(), QStringLiteral("Not Known"));
}

QString invalidKeywordText(const QString& keyword)
{
    return QStringLiteral("Invalid Keyword ") + keyword + QStringLiteral(" found") + kCrLf +
           QStringLiteral("Click OK to continue, Cancel to Abort");
}

} // namespace

const QStringList& ReservedKeywords()
{
    static const QStringList words{QStringLiteral("DATE"),     QStringLiteral("RSECTION"),
                                   QStringLiteral("IMGPATH"),  QStringLiteral("TIGERMAP"),
                                   QStringLiteral("MAPPOINT"), QStringLiteral("PARAMETERS")};
    return words;
}

QStringList pairKeywords(QString& text)
{
    QStringList keywords;
    qsizetype open = text.indexOf(QLatin1Char('#'));
    while (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('#'), open + 1);
        const qsizetype end = close < 0 ? text.size() : close;
        const QString upper = cp1252::upper(QStringView(text).mid(open + 1, end - open - 1));
        text.replace(open + 1, upper.size(), upper);
        if (close < 0)
            break;
        keywords << upper;
        open = text.indexOf(QLatin1Char('#'), close + 1);
    }
    return keywords;
}

QString buildReportQuery(const JoinFlags& flags)
{
    const QStringList& tables = data::DataTableNames();
    const QString base = tables.at(0);
    QString select = QStringLiteral("Select ZipPro.*");
    QString from = base;
    for (std::size_t i = 2; i < flags.size() && i <= static_cast<std::size_t>(tables.size()); ++i) {
        if (!flags[i])
            continue;
        const QString name = data::SqlBracket(tables.at(static_cast<qsizetype>(i) - 1));
        select += QLatin1Char(',') + name + QStringLiteral(".*");
        from = QLatin1Char('(') + from + QStringLiteral(" INNER JOIN ") + name + QStringLiteral(" ON ") + base +
               QStringLiteral(".ZipCode = ") + name + QStringLiteral(".ZipCode") + QLatin1Char(')');
    }
    return select + QStringLiteral(" From ") + from;
}

void replaceKeyword(QString& text, const QString& keyword, const QString& replacement)
{
    const QString spot = QLatin1Char('#') + keyword + QLatin1Char('#');
    qsizetype at = text.indexOf(spot);
    while (at >= 0) {
        text.replace(at, spot.size(), replacement);
        // Go on after the text put in: a value that itself holds the spot must not be filled
        // again and again. An empty value still moves one character on.
        at = text.indexOf(spot, at + std::max<qsizetype>(1, replacement.size()));
    }
}

QString fieldDisplayText(const QString& upperName, const QVariant& value)
{
    if (upperName == u"TIMEZONE")
        return timeZoneText(value);
    if (upperName == u"CLASSIFICATION")
        return classificationText(value);
    if (upperName == u"FACILITYCODE")
        return facilityText(value);
    if (isNull(value))
        return QStringLiteral("&nbsp");
    return data::FieldText(value);
}

QString readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString raw = cp1252::decode(file.readAll());
    QString text;
    text.reserve(raw.size() + raw.size() / 20);
    qsizetype start = 0;
    while (start < raw.size()) {
        qsizetype end = start;
        while (end < raw.size() && raw.at(end) != u'\r' && raw.at(end) != u'\n')
            ++end;
        text += QStringView(raw).mid(start, end - start);
        text += kCrLf;
        if (end < raw.size() && raw.at(end) == u'\r' && end + 1 < raw.size() && raw.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return text;
}

ReportOutcome fillReportText(QString text, const ReportRequest& request, data::Database* db,
                             const data::ColumnCatalog& catalog, MessageSink& messages)
{
    ReportOutcome out;
    if (text.isEmpty())
        return out;

    JoinFlags flags{};
    const QStringList keywords = pairKeywords(text);
    for (const QString& keyword : keywords) {
        if (ReservedKeywords().contains(keyword))
            continue;
        const data::ColumnInfo& column = catalog.FindColumn(keyword);
        if (column.TableIndex >= 1 && column.TableIndex < static_cast<qint16>(flags.size())) {
            flags[static_cast<std::size_t>(column.TableIndex)] = true;
            continue;
        }
        if (messages.showMessage(invalidKeywordText(keyword), 5) == msganswer::Cancel) {
            out.kind = ReportOutcome::Cancelled;
            return out;
        }
    }

    if (request.onBusy)
        request.onBusy();

    replaceKeyword(text, QStringLiteral("DATE"), fmt::shortDate(request.today));
    replaceKeyword(text, QStringLiteral("IMGPATH"), request.appFolder + QStringLiteral("Reports/images"));

    out.query = buildReportQuery(flags) + QStringLiteral(" Where ZipPro.ZipCode = ") + data::SqlQuote(request.zip);
    if (!db) {
        out.kind = ReportOutcome::DatabaseError;
        out.error = connectionUnusableError();
        messages.showMessage(databaseErrorText(out.error), 2);
        return out;
    }
    auto records = db->query(out.query);
    if (!records) {
        out.kind = ReportOutcome::DatabaseError;
        out.error = records.error();
        messages.showMessage(databaseErrorText(out.error), 2);
        return out;
    }
    if (records->RecordCount() == 0) {
        out.kind = ReportOutcome::NoRecord;
        if (!fmt::trimBlanks(request.zip).isEmpty())
            messages.showMessage(QStringLiteral("There was no information on file for Zip code ") + request.zip +
                                     QStringLiteral(".") + kCrLf + QStringLiteral("Please try another Zip code."),
                                 2);
        else
            messages.showMessage(QStringLiteral("Please enter a Zip code before producing a report!"), 2);
        return out;
    }

    records->MoveFirst();
    for (int i = 0; i < records->fieldCount(); ++i) {
        QString name = cp1252::upper(records->field(i).name);
        if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
            name = name.mid(dot + 1);
        if (!text.contains(QLatin1Char('#') + name + QLatin1Char('#')))
            continue;
        replaceKeyword(text, name, fieldDisplayText(name, records->value(i)));
    }
    out.kind = ReportOutcome::Written;
    out.text = text + kCrLf;
    return out;
}

ReportOutcome GenerateReport(const ReportRequest& request, data::Database* db, const data::ColumnCatalog& catalog,
                             MessageSink& messages)
{
    const QString text = readTemplate(request.appFolder + QStringLiteral("templates/") + request.templateName);
    ReportOutcome out = fillReportText(text, request, db, catalog, messages);
    if (out.kind != ReportOutcome::Written)
        return out;

    out.filePath = app::makeTempFileIn(request.appFolder + QStringLiteral("Reports/"));
    QFile file(out.filePath);
    const QByteArray bytes = cp1252::encode(out.text);
    if (out.filePath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        out.kind = ReportOutcome::WriteError;
        out.error = Error{75, QStringLiteral("Path/File access error") +
                                  (out.filePath.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(out.filePath))};
        file.close();
        if (!out.filePath.isEmpty())
            QFile::remove(out.filePath);
        out.filePath.clear();
        messages.showMessage(
            QStringLiteral("Error ") + QString::number(out.error.number) + kCrLf + out.error.description, 2);
        return out;
    }
    file.close();
    return out;
}

} // namespace vz::reports
