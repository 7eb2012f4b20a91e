/*
 * Parses the line-based report definition text into a ReportDefinition and then checks the result
 * as a whole. parseReportDefinition reads the lines once; each "Entry: value" line fills or
 * extends one field, and the first bad line stops the parse with error 3001 and its line number.
 * After the loop, checks that need the whole file run: a table and a column must exist, a driving
 * table must remain, and every field must name a listed table. loadReportDefinition bounds the
 * file size, decodes it as code page 1252 and hands the text to the parser.
 */
#include "core/reports/ReportDefinition.h"

#include "core/common/Cp1252.h"
#include "core/common/Formats.h"

#include <QFile>

namespace vz::reports {

namespace {

constexpr int kSyntaxError = 3001;

// Splits at the last dot, so "My.Table.City" gives table "My.Table" and column "City"; no dot, a
// leading dot or a trailing dot (after trimming) gives nothing.
std::optional<FieldRef> parseField(const QString& text)
{
    const QString t = fmt::trimBlanks(text);
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == t.size() - 1)
        return std::nullopt;
    return FieldRef{fmt::trimBlanks(t.left(dot)), fmt::trimBlanks(t.mid(dot + 1))};
}

// Empty parts are kept so positions stay fixed: in "ZipPro.City||5" the heading is an empty text,
// not the column name, and the width is 5.
QStringList splitBar(const QString& value)
{
    QStringList parts = value.split(QLatin1Char('|'));
    for (QString& p : parts)
        p = fmt::trimBlanks(p);
    return parts;
}

} // namespace

// Tables are compared without regard to case; when every table is the lookup side of some link the
// answer is empty, which parseReportDefinition rejects.
QString ReportDefinition::drivingTable() const
{
    for (const QString& table : tables) {
        const bool lookedUp = std::any_of(links.begin(), links.end(), [&](const ReportLink& link) {
            return link.lookup.table.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (!lookedUp)
            return table;
    }
    return {};
}

Result<ReportDefinition> parseReportDefinition(const QString& text)
{
    ReportDefinition def;
    // Split at LF only; a trailing CR is chopped per line, so files with CR LF and with LF line
    // ends both parse.
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto error = [](int line, const QString& what) {
        return fail(kSyntaxError, QStringLiteral("Line %1: %2").arg(line).arg(what));
    };
    auto badField = [&](int line, const QString& what) {
        return error(line, QStringLiteral("\"%1\" is not written Table.Column").arg(what));
    };
    auto tooMany = [&](int line, const QString& what, int limit) {
        return error(line, QStringLiteral("a report may have at most %1 %2").arg(limit).arg(what));
    };

    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = fmt::trimBlanks(line);
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        // No colon, or a colon first, is an error; only the first colon splits, so a value may
        // itself hold colons.
        if (colon <= 0)
            return error(lineNo, QStringLiteral("expected \"Entry: value\""));
        // Keys are lower-cased, so entries match in any case, while the unknown-entry error quotes
        // the spelling written.
        const QString key = fmt::trimBlanks(trimmed.left(colon)).toLower();
        const QString value = fmt::trimBlanks(trimmed.mid(colon + 1));
        // Lists (columns, sorts, decodes) are bounded by their own counts; single texts here.
        if (value.size() > limits::kTextLength && key != u"sort" && key != u"decode")
            return error(lineNo, QStringLiteral("an entry may be at most %1 characters long").arg(limits::kTextLength));

        // Single-valued entries written twice keep the last value; Table, Link, Column, Sort and
        // Decode lines add to their lists.
        if (key == u"title") {
            def.title = value;
        } else if (key == u"table") {
            if (value.isEmpty())
                return error(lineNo, QStringLiteral("a table needs a name"));
            if (def.tables.size() >= limits::kTables)
                return tooMany(lineNo, QStringLiteral("tables"), limits::kTables);
            def.tables << value;
        } else if (key == u"link") {
            // Exactly one "=" is allowed; a value with a second "=" has three sides and fails.
            const QStringList sides = value.split(QLatin1Char('='));
            const auto lookup = sides.size() == 2 ? parseField(sides[0]) : std::nullopt;
            const auto source = sides.size() == 2 ? parseField(sides[1]) : std::nullopt;
            if (!lookup || !source)
                return error(lineNo, QStringLiteral("a link is written Lookup.Key = Table.Column"));
            if (def.links.size() >= std::size_t{limits::kLinks})
                return tooMany(lineNo, QStringLiteral("links"), limits::kLinks);
            def.links.push_back({*lookup, *source});
        } else if (key == u"column") {
            const QStringList parts = splitBar(value);
            const auto field = parseField(parts.value(0));
            if (!field)
                return badField(lineNo, parts.value(0));
            // Defaults for a bare "Column: ZipPro.City": heading "City", width 10, left aligned,
            // no picture.
            ReportColumn column{*field, parts.value(1, field->column), 10, false, {}};
            if (parts.size() > 2) {
                bool ok = false;
                column.width = parts[2].toInt(&ok);
                if (!ok || column.width < 1 || column.width > 200)
                    return error(lineNo, QStringLiteral("the width must be a number from 1 to 200"));
            }
            if (parts.size() > 3) {
                const QString align = parts[3].toLower();
                if (align != u"right" && align != u"left")
                    return error(lineNo, QStringLiteral("the alignment must be left or right"));
                column.alignRight = align == u"right";
            }
            if (parts.size() > 4) {
                column.picture = parts[4];
                if (column.picture.size() > limits::kPictureLength)
                    return error(lineNo, QStringLiteral("a number picture may be at most %1 characters long")
                                             .arg(limits::kPictureLength));
            }
            if (def.columns.size() >= std::size_t{limits::kColumns})
                return tooMany(lineNo, QStringLiteral("columns"), limits::kColumns);
            def.columns.push_back(column);
        } else if (key == u"sort") {
            for (const QString& item : value.split(QLatin1Char(','))) {
                // Each comma-separated item is a field with an optional trailing "asc" or "desc"
                // in any case; "ZipPro.City desc" sorts descending, while two fields in one item,
                // or any other trailing word, fail as a bad field.
                QStringList words = fmt::trimBlanks(item).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                bool descending = false;
                if (words.size() == 2 && (words[1].compare(u"desc", Qt::CaseInsensitive) == 0 ||
                                          words[1].compare(u"asc", Qt::CaseInsensitive) == 0)) {
                    descending = words[1].compare(u"desc", Qt::CaseInsensitive) == 0;
                    words.removeLast();
                }
                const auto field = words.size() == 1 ? parseField(words[0]) : std::nullopt;
                if (!field)
                    return badField(lineNo, item.trimmed());
                // The count is checked before each key is added, so the 17th key fails even if it
                // comes on the same line as the others.
                if (def.sort.size() >= std::size_t{limits::kSortKeys})
                    return tooMany(lineNo, QStringLiteral("sort keys"), limits::kSortKeys);
                def.sort.push_back({*field, descending});
            }
        } else if (key == u"group") {
            const QStringList parts = splitBar(value);
            const auto field = parseField(parts.value(0));
            if (!field)
                return badField(lineNo, parts.value(0));
            // A later Group line replaces the earlier one entirely; an omitted header is "{value}"
            // and an omitted footer is empty.
            def.group = field;
            def.groupHeader = parts.value(1, QStringLiteral("{value}"));
            def.groupFooter = parts.value(2);
        } else if (key == u"decode") {
            for (const QString& item : value.split(QLatin1Char(','))) {
                const auto field = parseField(item);
                if (!field)
                    return badField(lineNo, item.trimmed());
                if (def.decoded.size() >= std::size_t{limits::kDecoded})
                    return tooMany(lineNo, QStringLiteral("decoded fields"), limits::kDecoded);
                def.decoded.push_back(*field);
            }
        } else if (key == u"distinct") {
            // Only "yes", in any case, turns distinct on; any other value turns it off.
            def.distinct = value.compare(u"yes", Qt::CaseInsensitive) == 0;
        } else if (key == u"orientation") {
            if (value.compare(u"landscape", Qt::CaseInsensitive) != 0 &&
                value.compare(u"portrait", Qt::CaseInsensitive) != 0)
                return error(lineNo, QStringLiteral("the orientation must be portrait or landscape"));
            // Already checked to be one of the two words above, so anything but landscape means
            // portrait.
            def.landscape = value.compare(u"landscape", Qt::CaseInsensitive) == 0;
        } else if (key == u"pageheader") {
            def.pageHeader = value;
        } else if (key == u"pagefooter") {
            def.pageFooter = value;
        } else if (key == u"reportfooter") {
            def.reportFooter = value;
        } else {
            return error(lineNo, QStringLiteral("unknown entry \"%1\"").arg(trimmed.left(colon)));
        }
    }

    // The checks below run after every line is read, so their errors carry no line number.
    if (def.tables.isEmpty())
        return fail(kSyntaxError, QStringLiteral("The report names no table."));
    if (def.columns.empty())
        return fail(kSyntaxError, QStringLiteral("The report names no column."));
    if (def.drivingTable().isEmpty())
        return fail(kSyntaxError, QStringLiteral("Every table of the report is looked up; one must give the rows."));
    // A field is known when its table is listed, compared without regard to case; the column
    // itself is not checked here.
    auto known = [&](const FieldRef& f) { return def.tables.contains(f.table, Qt::CaseInsensitive); };
    auto unknown = [](const FieldRef& f) {
        return fail(kSyntaxError, QStringLiteral("%1 names a table the report does not list.").arg(f.text()));
    };
    for (const ReportColumn& c : def.columns)
        if (!known(c.field))
            return unknown(c.field);
    for (const SortKey& s : def.sort)
        if (!known(s.field))
            return unknown(s.field);
    for (const ReportLink& l : def.links)
        if (!known(l.lookup) || !known(l.source))
            return unknown(known(l.lookup) ? l.source : l.lookup);
    for (const FieldRef& f : def.decoded)
        if (!known(f))
            return unknown(f);
    if (def.group && !known(*def.group))
        return unknown(*def.group);
    if (def.title.isEmpty())
        def.title = def.drivingTable();
    return def;
}

Result<ReportDefinition> loadReportDefinition(const QString& path)
{
    QFile file(path);
    // Any failure to open is reported as error 53 "File not found", whatever the cause.
    if (!file.open(QIODevice::ReadOnly))
        return fail(53, QStringLiteral("File not found: %1").arg(path));
    // The size is checked before anything is read, so an oversize file is never loaded into
    // memory.
    if (file.size() > limits::kFileBytes)
        return fail(kSyntaxError, QStringLiteral("A report definition may be at most %1 bytes long.")
                                      .arg(limits::kFileBytes));
    return parseReportDefinition(cp1252::decode(file.readAll()));
}

} // namespace vz::reports
