/*
 * Turns a report definition and its database tables into paged report lines. buildStandardReport
 * reads every listed table whole and derives an optional state filter. buildReportRows binds all
 * fields to table and column positions once in a RowPlan, then walks the driving table's records;
 * for each record it resolves linked tables through prebuilt key hashes, filters, formats the
 * cells, drops duplicates, and finally stable-sorts the rows. paginate turns the sorted rows into
 * body lines, cuts them into pages with headers, and fills the page placeholders once the page
 * count is known. The RowSource index holds the current row of each table and is the state that
 * value and text read.
 */
#include "core/reports/ReportBuilder.h"

#include "core/reports/ReportGenerator.h"
#include "core/common/Cp1252.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/data/DatabaseSource.h"
#include "core/data/RecordSet.h"
#include "core/data/ZipLookup.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace vz::reports {

namespace {

// Every failure raised through fail in this file carries this code. Cancellation uses
// jobCancelledError instead.
constexpr int kBuildError = 3002;

// A table of -1 marks an unbound field; fillPattern relies on this to tell field parts from
// literal parts.
struct Bound
{
    int table = -1;
    int column = -1;
    QString decodeAs; ///< upper-case field name when the value is shown decoded
    QString picture;  ///< number picture ("#0.00") for numeric values; empty: the general form
};

/// A text with {Table.Column} and {value} spots, split once so that filling it per row is cheap.
struct Pattern
{
    // A part is the value marker when isValue is set, a field when field.table >= 0, and otherwise
    // literal text.
    struct Part
    {
        QString literal;
        Bound field;
        bool isValue = false;
    };
    std::vector<Part> parts;
};

// Keeps a reference to the tables, so they must outlive it. m_index holds one current row per
// table, with -1 meaning no row.
class RowSource
{
public:
    explicit RowSource(const ReportTables& tables) : m_tables(tables), m_index(tables.size(), -1) {}

    // The first table whose name matches without regard to case is used. A missing column and a
    // missing table give different messages. decodeAs and picture stay empty for the caller to
    // fill.
    Result<Bound> bind(const FieldRef& f) const
    {
        for (std::size_t t = 0; t < m_tables.size(); ++t) {
            if (m_tables[t].first.compare(f.table, Qt::CaseInsensitive) != 0)
                continue;
            const int column = m_tables[t].second->fieldIndex(f.column);
            if (column < 0)
                return fail(kBuildError, QStringLiteral("The table %1 has no column %2.").arg(f.table, f.column));
            return Bound{static_cast<int>(t), column, {}, {}};
        }
        return fail(kBuildError, QStringLiteral("The table %1 is not in the database.").arg(f.table));
    }

    /// The value as the report shows it.
    QString text(const Bound& b) const
    {
        // A decoded field ignores any picture and shows fieldDisplayText of the raw value.
        if (!b.decodeAs.isEmpty())
            return fieldDisplayText(b.decodeAs, value(b));
        const QVariant v = value(b);
        // The picture applies only to non-null values convertible to double that are not strings,
        // so numeric text stays as stored.
        if (!b.picture.isEmpty() && v.isValid() && !v.isNull() && v.canConvert<double>() &&
            v.metaType().id() != QMetaType::QString)
            return fmt::picture(v.toDouble(), b.picture);
        return data::FieldText(v);
    }

    QVariant value(const Bound& b) const
    {
        // A table with no current row, such as after a lookup miss, yields an invalid QVariant.
        const int row = m_index[static_cast<std::size_t>(b.table)];
        return row < 0 ? QVariant() : m_tables[static_cast<std::size_t>(b.table)].second->value(row, b.column);
    }

    /// Position of a table by name (without regard to case); -1 when absent.
    int tableIndex(const QString& name) const
    {
        for (std::size_t t = 0; t < m_tables.size(); ++t)
            if (m_tables[t].first.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(t);
        return -1;
    }
    int tableCount() const { return static_cast<int>(m_tables.size()); }

    // This is a mutable reference; buildReportRows sets the current rows through it directly.
    std::vector<int>& index() { return m_index; }
    const data::RecordSet& records(int table) const { return *m_tables[static_cast<std::size_t>(table)].second; }

private:
    const ReportTables& m_tables;
    std::vector<int> m_index;
};

QString cellText(const QVariant& value)
{
    return data::FieldText(value);
}

// The test goes by stored type only, so a number held in a string sorts as text.
bool isNumber(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

/// A sort value read once per row, so that comparing needs no conversion.
struct SortValue
{
    enum Kind
    {
        Null,
        Number,
        Text
    } kind = Null;
    double number = 0;
    QString text;

    static SortValue of(const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return {};
        if (isNumber(v))
            return {Number, v.toDouble(), {}};
        return {Text, 0, cellText(v)};
    }
};

// Nulls sort before everything and two numbers compare by value. When a number meets text, the
// number is formatted and both are compared as text without regard to case, so 10 against the text
// "9" is decided by characters, not by magnitude.
int compareValues(const SortValue& a, const SortValue& b)
{
    if (a.kind == SortValue::Null || b.kind == SortValue::Null)
        return a.kind == b.kind ? 0 : (a.kind == SortValue::Null ? -1 : 1);
    if (a.kind == SortValue::Number && b.kind == SortValue::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    const QString x = a.kind == SortValue::Number ? fmt::general(a.number) : a.text;
    const QString y = b.kind == SortValue::Number ? fmt::general(b.number) : b.text;
    return QString::compare(x, y, Qt::CaseInsensitive);
}

// For example, "Region {value} ({Zip.State})" splits into "Region ", the value marker, " (", a
// bound Zip.State field and ")". A name is split at its last dot, so "A.B.C" binds table "A.B" and
// column "C". A braced name with no dot after its first character stays literal, braces included.
// The first failed bind aborts the whole pattern.
Result<Pattern> compilePattern(const QString& text, const std::function<Result<Bound>(const FieldRef&)>& bind)
{
    static const QRegularExpression spot(QStringLiteral(R"(\{([^{}]+)\})"));
    Pattern pattern;
    qsizetype at = 0;
    auto it = spot.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        pattern.parts.push_back({text.mid(at, m.capturedStart() - at), {}, false});
        const QString name = m.captured(1).trimmed();
        if (name.compare(u"value", Qt::CaseInsensitive) == 0) {
            pattern.parts.push_back({{}, {}, true});
        } else if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0) {
            auto bound = bind({name.left(dot), name.mid(dot + 1)});
            if (!bound)
                return std::unexpected(bound.error());
            pattern.parts.push_back({{}, *bound, false});
        } else {
            pattern.parts.push_back({m.captured(0), {}, false});
        }
        at = m.capturedEnd();
    }
    // The text after the last spot is always added, even when empty, so a pattern without spots is
    // one literal part.
    pattern.parts.push_back({text.mid(at), {}, false});
    return pattern;
}

QString fillPattern(const Pattern& pattern, const RowSource& source, const QString& value)
{
    QString out;
    for (const Pattern::Part& part : pattern.parts) {
        if (part.isValue)
            out += value;
        else if (part.field.table >= 0)
            out += source.text(part.field);
        else
            out += part.literal;
    }
    return out;
}

// Each {name} is replaced without regard to case, in list order; names not in the list stay as
// written.
QString fillPlaceholders(QString text, const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [name, value] : values)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value, Qt::CaseInsensitive);
    return text;
}

} // namespace

// Column widths plus one separator between neighbours: widths 10 and 20 give 10+1+20+1-1 = 31.
// With no columns the result is 1.
int ReportDocument::totalWidth() const
{
    int width = 0;
    for (const ReportColumn& c : columns)
        width += c.width + 1;
    return std::max(width - 1, 1);
}

namespace {

// Rows that follow a link from source to key are found through the rows hash, by the source's
// text.
struct Lookup
{
    Bound key;
    Bound source;
    QHash<QString, int> rows; ///< key text -> first row with it
};

/// Everything a report row is made of, bound to table and column positions once.
struct RowPlan
{
    int drivingTable = -1;
    std::vector<Lookup> lookups;
    std::vector<Bound> columns;
    std::vector<std::pair<Bound, bool>> sorts; ///< descending flag
    std::optional<Bound> group;
    Pattern groupHeader;
    std::optional<Bound> filterField;
    QSet<QString> filterValues;
};

bool sameField(const FieldRef& a, const FieldRef& b)
{
    return a.table.compare(b.table, Qt::CaseInsensitive) == 0 && a.column.compare(b.column, Qt::CaseInsensitive) == 0;
}

// Links must be listed so that each link's source table is the driving table or the key table of
// an earlier link. For example, with driving table D, a link from D to A followed by a link from A
// to B is accepted, but the reverse order fails. Each link hashes its key table's rows by the
// key's text.
Status planLookups(const ReportDefinition& def, const RowSource& source, RowPlan& plan)
{
    std::vector<bool> available(static_cast<std::size_t>(source.tableCount()), false);
    available[static_cast<std::size_t>(plan.drivingTable)] = true;
    for (const ReportLink& link : def.links) {
        auto key = source.bind(link.lookup);
        if (!key)
            return std::unexpected(key.error());
        auto from = source.bind(link.source);
        if (!from)
            return std::unexpected(from.error());
        if (!available[static_cast<std::size_t>(from->table)])
            return fail(kBuildError, QStringLiteral("The link to %1 uses %2 before its rows are known.")
                                         .arg(link.lookup.table, link.source.text()));
        Lookup lookup{*key, *from, {}};
        const data::RecordSet& rs = source.records(key->table);
        lookup.rows.reserve(rs.RecordCount());
        // Backwards, so that the first row of a key is the one kept.
        for (int r = rs.RecordCount() - 1; r >= 0; --r)
            lookup.rows[cellText(rs.value(r, key->column))] = r;
        available[static_cast<std::size_t>(key->table)] = true;
        plan.lookups.push_back(std::move(lookup));
    }
    return {};
}

// Binds everything once so the per-row loop does only index lookups. Sort and filter fields are
// bound raw, without decoding, so they compare and match stored values.
Result<RowPlan> planRows(const ReportDefinition& def, const RowSource& source,
                         const std::optional<SelectionFilter>& filter)
{
    RowPlan plan;
    plan.drivingTable = source.tableIndex(def.drivingTable());
    if (plan.drivingTable < 0)
        return fail(kBuildError, QStringLiteral("The table %1 is not in the database.").arg(def.drivingTable()));
    if (auto ok = planLookups(def, source, plan); !ok)
        return std::unexpected(ok.error());

    // Fields the report shows go through the decoding the definition asks for.
    auto bindShown = [&](const FieldRef& f) -> Result<Bound> {
        auto b = source.bind(f);
        if (b &&
            std::any_of(def.decoded.begin(), def.decoded.end(), [&f](const FieldRef& d) { return sameField(d, f); }))
            b->decodeAs = cp1252::upper(f.column);
        return b;
    };
    for (const ReportColumn& c : def.columns) {
        auto b = bindShown(c.field);
        if (!b)
            return std::unexpected(b.error());
        b->picture = c.picture;
        plan.columns.push_back(*b);
    }
    std::vector<SortKey> sortKeys = def.sort;
    // The group field becomes the first, ascending sort key unless the sort already starts with
    // it, in which case that key's direction is kept. Grouped rows must be adjacent because
    // bodyLines starts a new group whenever the value changes.
    if (def.group && (sortKeys.empty() || !sameField(sortKeys.front().field, *def.group)))
        sortKeys.insert(sortKeys.begin(), SortKey{*def.group, false});
    for (const SortKey& k : sortKeys) {
        auto b = source.bind(k.field);
        if (!b)
            return std::unexpected(b.error());
        plan.sorts.emplace_back(*b, k.descending);
    }
    if (def.group) {
        auto b = bindShown(*def.group);
        if (!b)
            return std::unexpected(b.error());
        plan.group = *b;
        auto header = compilePattern(def.groupHeader, bindShown);
        if (!header)
            return std::unexpected(header.error());
        plan.groupHeader = std::move(*header);
    }
    if (filter) {
        auto b = source.bind({filter->table, filter->column});
        if (!b)
            return std::unexpected(b.error());
        plan.filterField = *b;
        // Filter values are matched against the raw cell text of the bound field.
        plan.filterValues = QSet<QString>(filter->values.begin(), filter->values.end());
    }
    return plan;
}

} // namespace

// For each driving row, the index is reset, the driving row is set, and each lookup in plan order
// sets its key table's row from the source value. Later links therefore read rows set by earlier
// ones. Filtering comes after the lookups, so the filter field may sit in a linked table.
Result<std::vector<ReportRow>> buildReportRows(const ReportDefinition& def, const ReportTables& tables,
                                               const std::optional<SelectionFilter>& filter,
                                               const JobControl* control)
{
    RowSource source(tables);
    auto planned = planRows(def, source, filter);
    if (!planned)
        return std::unexpected(planned.error());
    const RowPlan& plan = *planned;

    struct Entry
    {
        ReportRow row;
        std::vector<SortValue> keys;
    };
    std::vector<Entry> entries;
    QSet<QString> seen;
    const data::RecordSet& rows = source.records(plan.drivingTable);
    entries.reserve(static_cast<std::size_t>(rows.RecordCount()));
    std::vector<int>& index = source.index();
    for (int r = 0; r < rows.RecordCount(); ++r) {
        // Cancellation is polled every 1024 rows to keep the check cheap.
        if (control && r % 1024 == 0 && control->cancelled())
            return std::unexpected(jobCancelledError());
        std::fill(index.begin(), index.end(), -1);
        index[static_cast<std::size_t>(plan.drivingTable)] = r;
        for (const Lookup& l : plan.lookups)
            index[static_cast<std::size_t>(l.key.table)] = l.rows.value(cellText(source.value(l.source)), -1);
        if (plan.filterField && !plan.filterValues.contains(cellText(source.value(*plan.filterField))))
            continue;
        Entry e;
        e.row.cells.reserve(static_cast<qsizetype>(plan.columns.size()));
        for (const Bound& b : plan.columns)
            e.row.cells << source.text(b);
        if (plan.group) {
            e.row.groupValue = source.text(*plan.group);
            e.row.groupHeader = fillPattern(plan.groupHeader, source, e.row.groupValue);
        }
        if (def.distinct) {
            // The key is the group value and the shown cells joined with the 0x1f separator. Rows
            // that differ only in fields not shown collapse into one, and the first in
            // driving-table order is kept, because this runs before sorting.
            const QString key = e.row.groupValue + QChar(0x1f) + e.row.cells.join(QChar(0x1f));
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        e.keys.reserve(plan.sorts.size());
        for (const auto& k : plan.sorts)
            e.keys.push_back(SortValue::of(source.value(k.first)));
        entries.push_back(std::move(e));
    }

    // Sorting positions moves ints instead of whole rows.
    std::vector<int> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    const auto& sorts = plan.sorts;
    // A stable sort keeps driving-table order among equal keys. Descending keys invert the
    // comparison per key, and all keys equal returns false, as strict weak ordering requires.
    std::stable_sort(order.begin(), order.end(), [&sorts, &entries](int x, int y) {
        const Entry& a = entries[static_cast<std::size_t>(x)];
        const Entry& b = entries[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < sorts.size(); ++k) {
            const int c = compareValues(a.keys[k], b.keys[k]);
            if (c != 0)
                return sorts[k].second ? c > 0 : c < 0;
        }
        return false;
    });

    std::vector<ReportRow> out;
    out.reserve(entries.size());
    for (int i : order)
        out.push_back(std::move(entries[static_cast<std::size_t>(i)].row));
    return out;
}

int linesPerPage(bool landscape)
{
    // These counts are page lines for landscape and portrait.
    return landscape ? 44 : 60;
}

namespace {

/// The report's lines before they are cut into pages: group headers, details, group footers
/// and the report footer.
std::vector<ReportLine> bodyLines(const ReportDefinition& def, const std::vector<ReportRow>& rows,
                                  const QString& dateText)
{
    std::vector<ReportLine> body;
    body.reserve(rows.size() + rows.size() / 4 + 4);
    const bool grouped = def.group.has_value();
    // A group footer line is added only when a footer text exists, but the blank line after each
    // group always is.
    auto groupFooter = [&](const QString& value, int count) {
        if (!def.groupFooter.isEmpty())
            body.push_back({ReportLine::GroupFooter,
                            fillPlaceholders(def.groupFooter, {{QStringLiteral("value"), value},
                                                               {QStringLiteral("count"), QString::number(count)}}),
                            {}});
        body.push_back({ReportLine::Blank, {}, {}});
    };
    QString current;
    int inGroup = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        // A header starts at the first row and wherever the group value changes from the previous
        // row.
        if (grouped && (i == 0 || row.groupValue != current)) {
            if (i > 0)
                groupFooter(current, inGroup);
            current = row.groupValue;
            inGroup = 0;
            body.push_back({ReportLine::GroupHeader, row.groupHeader, {}});
        }
        body.push_back({ReportLine::Detail, {}, row.cells});
        ++inGroup;
    }
    if (grouped && !rows.empty())
        groupFooter(current, inGroup);
    if (!def.reportFooter.isEmpty()) {
        // A grouped report already ends with a blank from its last group, so the blank before the
        // report footer is added only when the report is ungrouped.
        if (!grouped)
            body.push_back({ReportLine::Blank, {}, {}});
        body.push_back({ReportLine::ReportFooter,
                        fillPlaceholders(def.reportFooter, {{QStringLiteral("count"), QString::number(rows.size())},
                                                            {QStringLiteral("date"), dateText}}),
                        {}});
    }
    return body;
}

/// Cuts the body into pages of linesPerPage lines with their headers; page footers come later.
std::vector<ReportPage> cutPages(const ReportDefinition& def, const std::vector<ReportLine>& body, int linesPerPage)
{
    QStringList headings;
    for (const ReportColumn& c : def.columns)
        headings << c.heading;
    // Every page gets the page header when one exists and the column headings; page 1 also gets
    // the title and a blank line. With a page header and a footer, page 1 of a 60-line report
    // leaves 60-1-4 = 55 body lines.
    auto startPage = [&](int number) {
        ReportPage page;
        page.number = number;
        if (!def.pageHeader.isEmpty())
            page.lines.push_back({ReportLine::PageHeader, def.pageHeader, {}});
        if (number == 1) {
            page.lines.push_back({ReportLine::Title, def.title, {}});
            page.lines.push_back({ReportLine::Blank, {}, {}});
        }
        page.lines.push_back({ReportLine::Headings, {}, headings});
        return page;
    };
    const int footerLines = def.pageFooter.isEmpty() ? 0 : 1;
    auto room = [&](const ReportPage& page) {
        return linesPerPage - footerLines - static_cast<int>(page.lines.size());
    };

    std::vector<ReportPage> pages;
    ReportPage page = startPage(1);
    QString groupHeaderText;
    for (const ReportLine& line : body) {
        // A group header is not left as a page's last body line; it moves to the next page. A
        // blank line falling on a page break is dropped. A detail line that opens a page is
        // preceded by the last group header seen, marked "(continued)".
        const bool headerAtEnd = line.kind == ReportLine::GroupHeader && room(page) <= 1;
        if (room(page) <= 0 || headerAtEnd) {
            pages.push_back(std::move(page));
            page = startPage(static_cast<int>(pages.size()) + 1);
            if (line.kind == ReportLine::Blank)
                continue;
            if (line.kind == ReportLine::Detail && !groupHeaderText.isEmpty())
                page.lines.push_back({ReportLine::GroupHeader, groupHeaderText + QStringLiteral(" (continued)"), {}});
        }
        if (line.kind == ReportLine::GroupHeader)
            groupHeaderText = line.text;
        page.lines.push_back(line);
    }
    // The last page is always kept, so an empty body still yields one page.
    pages.push_back(std::move(page));
    return pages;
}

} // namespace

ReportDocument paginate(const ReportDefinition& def, const std::vector<ReportRow>& rows, int lines, const QDate& date)
{
    ReportDocument doc;
    doc.title = def.title;
    doc.columns = def.columns;
    doc.landscape = def.landscape;
    // The page length is raised to at least 8 lines, so a first page keeps room after its up to
    // four opening lines and the footer line.
    doc.linesPerPage = std::max(lines, 8);
    doc.rowCount = static_cast<int>(rows.size());
    const QString dateText = fmt::shortDate(date);
    doc.pages = cutPages(def, bodyLines(def, rows, dateText), doc.linesPerPage);

    // {pages} can be filled only here, after cutting has fixed the count; only page headers and
    // footers are filled.
    const QString pageCount = QString::number(doc.pages.size());
    for (ReportPage& p : doc.pages) {
        const QList<std::pair<QString, QString>> values{{QStringLiteral("title"), def.title},
                                                        {QStringLiteral("date"), dateText},
                                                        {QStringLiteral("page"), QString::number(p.number)},
                                                        {QStringLiteral("pages"), pageCount}};
        for (ReportLine& l : p.lines)
            if (l.kind == ReportLine::PageHeader)
                l.text = fillPlaceholders(l.text, values);
        if (!def.pageFooter.isEmpty()) {
            // Blank lines pad the page so that the footer lands on its last line.
            while (static_cast<int>(p.lines.size()) < doc.linesPerPage - 1)
                p.lines.push_back({ReportLine::Blank, {}, {}});
            p.lines.push_back({ReportLine::PageFooter, fillPlaceholders(def.pageFooter, values), {}});
        }
    }
    return doc;
}

namespace {

// This separates the report's own message from the underlying error description.
const QString kCrLf = QStringLiteral("\r\n");

ReportBuildOutcome notBuilt(ReportBuildOutcome::Kind kind, QString message = {})
{
    ReportBuildOutcome out;
    out.kind = kind;
    out.message = std::move(message);
    return out;
}

} // namespace

// Each table is read whole, and cancellation is checked before each query. The state filter is
// applied only when a state list is given and the last table has a state column; the formula text
// is kept on the outcome.
ReportBuildOutcome buildStandardReport(const ReportDefinition& def, const QString& reportName,
                                       const QString& stateList, data::Database& db, const QDate& date,
                                       const JobControl& control)
{
    std::vector<data::RecordSet> sets;
    sets.reserve(static_cast<std::size_t>(def.tables.size()));
    for (const QString& table : def.tables) {
        if (control.cancelled())
            return notBuilt(ReportBuildOutcome::Cancelled);
        auto rows = db.query(QStringLiteral("Select * From ") + data::SqlBracket(table));
        if (!rows)
            return notBuilt(ReportBuildOutcome::TableUnreadable,
                            QStringLiteral("The report ") + reportName +
                                QStringLiteral(" cannot be produced: the table ") + table +
                                QStringLiteral(" cannot be read.") + kCrLf + rows.error().description);
        sets.push_back(std::move(*rows));
    }

    ReportBuildOutcome out;
    // The state column of the last table limits the records.
    std::optional<SelectionFilter> filter;
    if (!def.tables.isEmpty() && !stateList.isEmpty()) {
        const QString last = def.tables.last();
        if (auto columns = db.columns(last); columns) {
            const QString column = findStateColumn(*columns);
            if (!column.isEmpty()) {
                out.formula = selectionFormula(last, column, stateList);
                filter = parseSelectionFormula(out.formula);
            }
        }
    }

    ReportTables tables;
    // The entries point into sets, which does not change between here and the clear below.
    for (qsizetype i = 0; i < def.tables.size(); ++i)
        tables.emplace_back(def.tables[i], &sets[static_cast<std::size_t>(i)]);
    auto rows = buildReportRows(def, tables, filter, &control);
    if (!rows) {
        // A cancelled job also makes buildReportRows fail, so cancellation is reported ahead of
        // the error text.
        if (control.cancelled())
            return notBuilt(ReportBuildOutcome::Cancelled);
        return notBuilt(ReportBuildOutcome::BuildFailed, QStringLiteral("The report ") + reportName +
                                                             QStringLiteral(" cannot be produced.") + kCrLf +
                                                             rows.error().description);
    }
    // The tables go as soon as the rows are made: they are the bulk of the memory.
    sets.clear();
    if (control.cancelled())
        return notBuilt(ReportBuildOutcome::Cancelled);
    // Each page holds at least one body line, so this bounds the pages before any is made.
    const int lines = linesPerPage(def.landscape);
    // For example, 6000 rows on 60-line pages give 6000 / 52 = 115 pages.
    const qint64 roughPages = static_cast<qint64>(rows->size()) / std::max(lines - 8, 1);
    if (roughPages > limits::kPages)
        return notBuilt(ReportBuildOutcome::BuildFailed,
                        QStringLiteral("The report ") + reportName + QStringLiteral(" cannot be produced.") + kCrLf +
                            QStringLiteral("It would have more than %1 pages.").arg(limits::kPages));
    out.document = paginate(def, *rows, lines, date);
    return out;
}

ReportBuildOutcome buildStandardReport(const ReportDefinition& def, const QString& reportName,
                                       const QString& stateList, const data::DatabaseSource& database,
                                       const QDate& date, const JobControl& control)
{
    // A database that fails to open gives the NoDatabase outcome with its error; otherwise the
    // work goes to the overload above.
    auto db = database.open();
    if (!db)
        return notBuilt(ReportBuildOutcome::NoDatabase,
                        QStringLiteral("The report ") + reportName +
                            QStringLiteral(" cannot be produced: the ZIP code database cannot be opened.") + kCrLf +
                            db.error().description);
    return buildStandardReport(def, reportName, stateList, **db, date, control);
}

} // namespace vz::reports
