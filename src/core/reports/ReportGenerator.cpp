/*
 * Fills HTML report templates with the fields of one ZIP code's record. Keywords written between
 * "#" marks are paired and upper-cased, and planReport checks each against the reserved words and
 * the column catalog, marking which tables must be inner-joined on ZipCode into the query.
 * produceReport runs that query, turns the first record's fields that the template names into
 * escaped HTML, substitutes them at the recorded spots and, when asked, writes the result to a new
 * temporary file under Reports/; tellUser then reports failures. The spots are offsets into the
 * plan's text, so that text must not change between planning and producing.
 */
#include "core/reports/ReportGenerator.h"

#include "core/app/Settings.h"
#include "core/common/Cp1252.h"
#include "core/common/FileWriter.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/data/Database.h"
#include "core/data/RecordSet.h"
#include "core/data/ZipLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace vz::reports {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Exact comparisons on the hour count: 8 gives "Pacific Standard Time", 10 gives "GMT10" through
// the "#0" picture, and null gives "GMT"; string values are read as numbers first.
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

// Any code other than U, M or P, null and empty included, shows as "Non-Unique"; codes are matched
// case-sensitively.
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

// Codes match exactly and case-sensitively; "b", an unknown code or null gives "Not Known".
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

// planReport skips these names in the catalog check; produceReport fills only DATE and IMGPATH, so
// the others are replaced only when a record field has the same name, and otherwise stay in the
// text with their marks.
const QStringList& ReservedKeywords()
{
    static const QStringList words{QStringLiteral("DATE"),     QStringLiteral("RSECTION"),
                                   QStringLiteral("IMGPATH"),  QStringLiteral("TIGERMAP"),
                                   QStringLiteral("MAPPOINT"), QStringLiteral("PARAMETERS")};
    return words;
}

// Marks pair left to right and the text after a closing mark is never a keyword: in "#a#b#c#" the
// spots are (0,2) and (4,6), and "b" is left alone. Only the text inside the pairs, plus the tail
// after a lone final "#", is upper-cased, in place, so callers must keep the changed text the
// spots refer to.
KeywordSpots pairKeywordSpots(QString& text)
{
    KeywordSpots spots;
    qsizetype open = text.indexOf(QLatin1Char('#'));
    while (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('#'), open + 1);
        const qsizetype end = close < 0 ? text.size() : close;
        // Same length: upper case within the code page never changes the size.
        const QString upper = cp1252::upper(QStringView(text).mid(open + 1, end - open - 1));
        text.replace(open + 1, upper.size(), upper);
        if (close < 0)
            break;
        spots.emplace_back(open, close);
        open = text.indexOf(QLatin1Char('#'), close + 1);
    }
    return spots;
}

// Keywords come back in text order with duplicates kept.
QStringList pairKeywords(QString& text)
{
    QStringList keywords;
    for (const auto& [open, close] : pairKeywordSpots(text))
        keywords << text.mid(open + 1, close - open - 1);
    return keywords;
}

// Spots must be ascending offsets into text; a keyword with no value keeps its "#" marks.
// Cancellation is polled every 4096 spots and answers an empty text, so callers must check the
// control rather than the result, as produceReport does.
QString fillKeywords(const QString& text, const KeywordSpots& spots, const QHash<QString, QString>& values,
                     const JobControl* control)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype at = 0;
    std::size_t n = 0;
    for (const auto& [open, close] : spots) {
        if (control && ++n % 4096 == 0 && control->cancelled())
            return {};
        const auto value = values.constFind(text.mid(open + 1, close - open - 1));
        if (value == values.cend())
            continue;
        // Copy the text since the previous replacement, then the value; "at" moves past the
        // closing mark so the marks are dropped.
        out += QStringView(text).mid(at, open - at);
        out += *value;
        at = close + 1;
    }
    out += QStringView(text).mid(at);
    return out;
}

// Escapes the five HTML-special characters, the single quote as a numeric reference: "A&B" becomes
// "A&amp;B".
QString htmlEscaped(QStringView text)
{
    // Nearly every value holds none of the five: one scan and a copy.
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'';
    };
    if (std::none_of(text.begin(), text.end(), special))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Flag i selects table i-1 of the catalog's list; flags 0 and 1 are ignored because the first
// table is always the FROM base. Each join wraps the previous FROM in parentheses: with flags 2
// and 3 set it reads "((Base INNER JOIN [T2] ON Base.ZipCode = [T2].ZipCode) INNER JOIN [T3] ON
// Base.ZipCode = [T3].ZipCode)". Flags beyond the table count are skipped.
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

// Replaces every "#keyword#", matched with case, by the replacement.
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

// Expects the upper-cased field name; the three coded fields are decoded even when null, while any
// other null becomes the non-breaking-space mark.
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

// Decodes the file as code page 1252 and ends every line, the last included, with CR LF, whether
// it ended with CR, LF or CR LF: "a\nb" becomes "a\r\nb\r\n". A file that cannot be opened gives
// an empty text.
QString readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString raw = cp1252::decode(file.readAll());
    // A template saved with CR LF after every line, the last too, reads as it stands.
    const qsizetype lineFeeds = raw.count(u'\n');
    // Every CR is part of a CR LF and every LF follows a CR only when all three counts agree.
    if (raw.endsWith(kCrLf) && raw.count(u'\r') == lineFeeds && raw.count(kCrLf) == lineFeeds)
        return raw;
    QString text;
    text.reserve(raw.size() + raw.size() / 20);
    qsizetype start = 0;
    // An empty file gives an empty text: it fails the check above and this loop never runs.
    while (start < raw.size()) {
        qsizetype end = start;
        while (end < raw.size() && raw.at(end) != u'\r' && raw.at(end) != u'\n')
            ++end;
        text += QStringView(raw).mid(start, end - start);
        text += kCrLf;
        // Skip the LF of a CR LF so that it is not read as a second, empty line.
        if (end < raw.size() && raw.at(end) == u'\r' && end + 1 < raw.size() && raw.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return text;
}

// Resets out first; an empty template answers nothing and leaves out at its default. The text is
// upper-cased inside the keyword marks by pairKeywordSpots before it moves into the plan, so the
// spots match plan.text.
std::optional<ReportPlan> planReport(QString text, const ReportRequest& request, const data::ColumnCatalog& catalog,
                                     MessageSink& messages, ReportOutcome& out)
{
    out = ReportOutcome{};
    if (text.isEmpty())
        return std::nullopt;

    ReportPlan plan;
    JoinFlags flags{};
    plan.spots = pairKeywordSpots(text);
    for (const auto& [open, close] : plan.spots) {
        const QString keyword = text.mid(open + 1, close - open - 1);
        if (ReservedKeywords().contains(keyword))
            continue;
        const data::ColumnInfo& column = catalog.FindColumn(keyword);
        // A table index inside the flags marks its table for the join; index 1, the base table, is
        // marked but buildReportQuery ignores it. Anything else asks the user, and OK goes on with
        // that keyword still among the spots.
        if (column.TableIndex >= 1 && column.TableIndex < static_cast<qint16>(flags.size())) {
            flags[static_cast<std::size_t>(column.TableIndex)] = true;
            continue;
        }
        if (messages.showMessage(invalidKeywordText(keyword), 5) == msganswer::Cancel) {
            out.kind = ReportOutcome::Cancelled;
            return std::nullopt;
        }
    }
    plan.text = std::move(text);
    // The ZIP code goes into the query through SqlQuote, not as written.
    plan.query = buildReportQuery(flags) + QStringLiteral(" Where ZipPro.ZipCode = ") + data::SqlQuote(request.zip);
    out.query = plan.query;
    return plan;
}

namespace {

/// Writes text to a new "vell*.tmp" file in folder and answers its name, or the system's reason
/// why none could be made or written. The file is made and written through one handle: making it
/// empty first and opening it again cost as much as the rest of a report.
Result<QString> writeNewReportFile(const QString& folder, const QString& text)
{
    // Names are "vell", six characters drawn from these 62, and ".tmp".
    static constexpr char kNameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray bytes = cp1252::encode(text);
    for (int attempt = 0;; ++attempt) {
        QString name = folder + QStringLiteral("vell");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kNameChars[QRandomGenerator::global()->bounded(int(sizeof kNameChars) - 1)]);
        name += QStringLiteral(".tmp");
        FileWriter file(name, FileWriter::CreateNew);
        // A failed open is retried, up to 100 times, only when a file of that name exists; any
        // other failure ends with error 75 naming the folder.
        if (Status opened = file.open(); !opened) {
            // A name taken already: another one. Anything else is the folder's fault.
            if (attempt < 100 && QFileInfo::exists(name))
                continue;
            return fail(75, QStringLiteral("Path/File access error ") + QDir::toNativeSeparators(folder) + kCrLf +
                                opened.error().description);
        }
        Status ok = file.write(bytes);
        if (ok)
            ok = file.commit();
        if (!ok) {
            // A failed write or commit discards the handle and removes the partial file, and the
            // error names the file.
            file.cancel();
            QFile::remove(name);
            return fail(75, QStringLiteral("Path/File access error ") + QDir::toNativeSeparators(name) + kCrLf +
                                ok.error().description);
        }
        return name;
    }
}

} // namespace

// Fails early, with no values built, on a missing database, a failing query or a query with no
// records. Values come from the first record only.
ReportOutcome produceReport(const ReportPlan& plan, const ReportRequest& request, data::Database* db,
                            const JobControl& control, bool writeFile)
{
    ReportOutcome out;
    out.query = plan.query;
    if (!db) {
        out.kind = ReportOutcome::DatabaseError;
        out.error = connectionUnusableError();
        return out;
    }
    auto records = db->query(out.query);
    if (!records) {
        out.kind = ReportOutcome::DatabaseError;
        out.error = records.error();
        return out;
    }
    if (records->RecordCount() == 0) {
        out.kind = ReportOutcome::NoRecord;
        return out;
    }

    // The fixed keywords first, then the fields in field order: the first of a name fills it.
    // Values are HTML text: what a record holds can never become markup or script.
    QHash<QString, QString> values;
    // The fixed keywords go in first, so a field named DATE or IMGPATH never replaces them.
    values.insert(QStringLiteral("DATE"), htmlEscaped(fmt::shortDate(request.today)));
    values.insert(QStringLiteral("IMGPATH"), htmlEscaped(request.appFolder + QStringLiteral("Reports/images")));
    // Only the fields the template names are put in text: a join of every table has far more.
    QSet<QStringView> used;
    used.reserve(static_cast<qsizetype>(plan.spots.size()));
    for (const auto& [open, close] : plan.spots)
        used.insert(QStringView(plan.text).mid(open + 1, close - open - 1));
    records->MoveFirst();
    for (int i = 0; i < records->fieldCount(); ++i) {
        // "ZipPro.City" becomes "CITY"; when joined tables share a field name, the first field in
        // record order fills the keyword.
        QString name = cp1252::upper(records->field(i).name);
        if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
            name = name.mid(dot + 1);
        if (!used.contains(QStringView(name)) || values.contains(name))
            continue;
        const QVariant value = records->value(i);
        const QString shown = fieldDisplayText(name, value);
        // The null mark is markup of its own.
        values.insert(name, isNull(value) && shown == u"&nbsp" ? shown : htmlEscaped(shown));
    }
    QString text = fillKeywords(plan.text, plan.spots, values, &control);
    // fillKeywords answers an empty text when cancelled, so the control, not the text, tells a
    // cancel apart.
    if (control.cancelled()) {
        out.kind = ReportOutcome::Cancelled;
        return out;
    }
    // The report always ends with CR LF.
    out.text = std::move(text) + kCrLf;
    out.kind = ReportOutcome::Written;
    if (!writeFile)
        return out;

    // The file is written to Reports/ under appFolder, which must end with a separator.
    const auto path = writeNewReportFile(request.appFolder + QStringLiteral("Reports/"), out.text);
    if (!path) {
        out.kind = ReportOutcome::WriteError;
        out.error = path.error();
        return out;
    }
    out.filePath = *path;
    return out;
}

void tellUser(const ReportOutcome& outcome, const ReportRequest& request, MessageSink& messages)
{
    // Written, Cancelled and any other kind are silent here; only the three failures below reach
    // the user.
    switch (outcome.kind) {
    case ReportOutcome::DatabaseError:
        messages.showMessage(databaseErrorText(outcome.error), 2);
        break;
    case ReportOutcome::NoRecord:
        // A blank ZIP code means no record could match, so the user is asked to enter one instead.
        if (!fmt::trimBlanks(request.zip).isEmpty())
            messages.showMessage(QStringLiteral("There was no information on file for Zip code ") + request.zip +
                                     QStringLiteral(".") + kCrLf + QStringLiteral("Please try another Zip code."),
                                 2);
        else
            messages.showMessage(QStringLiteral("Please enter a Zip code before producing a report!"), 2);
        break;
    case ReportOutcome::WriteError:
        messages.showMessage(
            QStringLiteral("Error ") + QString::number(outcome.error.number) + kCrLf + outcome.error.description, 2);
        break;
    default:
        break;
    }
}

namespace {

ReportOutcome runReport(const QString& text, const ReportRequest& request, data::Database* db,
                        const data::ColumnCatalog& catalog, MessageSink& messages, bool writeFile)
{
    ReportOutcome out;
    // Planning may already have asked the user about keywords; onBusy is called only once planning
    // succeeds.
    const auto plan = planReport(text, request, catalog, messages, out);
    if (!plan)
        return out;
    if (request.onBusy)
        request.onBusy();
    // The control is local to this call and is passed to produceReport.
    const JobControl control;
    out = produceReport(*plan, request, db, control, writeFile);
    tellUser(out, request, messages);
    return out;
}

} // namespace

ReportOutcome fillReportText(QString text, const ReportRequest& request, data::Database* db,
                             const data::ColumnCatalog& catalog, MessageSink& messages)
{
    // The given text is filled but no file is written.
    return runReport(text, request, db, catalog, messages, false);
}

ReportOutcome GenerateReport(const ReportRequest& request, data::Database* db, const data::ColumnCatalog& catalog,
                             MessageSink& messages)
{
    // An unreadable template reads as empty, so planReport stops at once and the call ends with a
    // default outcome and no message.
    const QString text = readTemplate(request.appFolder + QStringLiteral("templates/") + request.templateName);
    return runReport(text, request, db, catalog, messages, true);
}

} // namespace vz::reports
