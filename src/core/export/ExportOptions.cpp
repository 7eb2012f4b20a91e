/*
 * Reads, checks and writes the export options file, a run of Key=Value lines ended by an empty
 * line. It also builds the table and field lists and the SELECT text for an export.
 * readOptionsFile decodes and splits the file through settingLines and checks each line with
 * lineIsValid. applyOptionLines then replays those lines onto an ExportSettings in file order,
 * loading a table's fields through the caller's FieldLoader. Files are in the cp1252 code page
 * unless some character does not fit, in which case they are UTF-8.
 */
#include "core/export/ExportOptions.h"

#include "core/common/GetField.h"
#include "core/common/Cp1252.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"

#include <QFile>
#include <QStringDecoder>
#include <QSaveFile>

#include <algorithm>

namespace vz::exporting {
namespace {

const QString kTableName = QStringLiteral("TableName");
const QString kExportFileName = QStringLiteral("ExportFileName");
const QString kFileType = QStringLiteral("FileType");
const QString kFieldHeadings = QStringLiteral("FieldHeadings");
const QString kFields = QStringLiteral("Fields");

OptionLine splitLine(const QString& line)
{
    // Splits at the first '=' only, so a value may itself hold '=': "ExportFileName=a=b" gives the
    // value "a=b". Callers pass only lines that contain an '='.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return OptionLine{line.left(eq), line.mid(eq + 1)};
}

bool lineIsValid(const QString& line, const QStringList& tableNames)
{
    if (!line.contains(QLatin1Char('=')))
        return false;
    const OptionLine l = splitLine(line);
    // Only three keys constrain their values; any other key, Fields and ExportFileName included,
    // passes whenever the line has an '='. A TableName must match one of the caller's names, case
    // included.
    if (l.key == kTableName)
        return tableNames.contains(l.value, Qt::CaseSensitive);
    if (l.key == kFileType)
        return l.value == QLatin1String("Text") || l.value == QLatin1String("Comma");
    if (l.key == kFieldHeadings)
        return l.value == QLatin1String("1") || l.value == QLatin1String("0");
    return true;
}

/// Whether every character has a byte in the code page.
bool fitsCodePage(QStringView text)
{
    for (QChar ch : text) {
        if (cp1252::toByte(ch) < 0)
            return false;
    }
    return true;
}

/// A file the program wrote in UTF-8 (because a name did not fit the code page) reads back as
/// UTF-8; every other file as the code page. Code-page text is practically never valid UTF-8
/// once it holds a byte above 127.
bool readsAsUtf8(const QByteArray& bytes)
{
    const bool high =
        std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!high)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes); // the decoder works when its result is taken
    (void)decoded;
    return !utf8.hasError();
}

/// The lines of bytes up to the first empty one; nullopt when the text ends without one.
std::optional<QStringList> settingLines(const QByteArray& bytes)
{
    const bool utf8 = readsAsUtf8(bytes);
    QStringList lines;
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        // Bytes after the empty line are never looked at, so the file may carry more text after
        // it.
        if (end == pos)
            return lines; // a line end right at the start of a line: the empty line
        const QByteArray line = bytes.mid(pos, end - pos);
        lines.append(utf8 ? QString::fromUtf8(line) : cp1252::decode(line));
        // One line end: CR LF, a lone CR or a lone LF.
        pos = end;
        if (pos < size && bytes[pos] == '\r') {
            ++pos;
            if (pos < size && bytes[pos] == '\n')
                ++pos;
        } else if (pos < size) {
            ++pos;
        }
    }
    // Running out of bytes without an empty line, an empty file included, is what readOptionsFile
    // reports as input past end of file.
    return std::nullopt;
}

} // namespace

QStringList ExportSettings::tickedFields() const
{
    QStringList names;
    for (const ExportField& f : fields) {
        if (f.ticked)
            names.append(f.name);
    }
    return names;
}

void ExportSettings::setFileType(ExportFileType type)
{
    fileType = type;
    // Text files never carry headings, so choosing Text clears the flag; choosing Comma leaves it
    // as it was.
    if (type == ExportFileType::Text)
        fieldHeadings = false;
}

bool isExportableTable(const QString& name, const QString& type)
{
    static const QStringList kOwnTables = {QStringLiteral("Master"), QStringLiteral("State"), QStringLiteral("ZipCode"),
                                           QStringLiteral("ZCTA")};
    static const QStringList kWorkParts = {QStringLiteral("Lnk"), QStringLiteral("Shape"), QStringLiteral("Exp")};
    // The program's own tables match exactly, case included. Names holding Lnk, Shape or Exp
    // anywhere, views, and names starting with MSys are also left out, so MSysLinks never lists
    // itself.
    if (kOwnTables.contains(name, Qt::CaseSensitive))
        return false;
    for (const QString& part : kWorkParts) {
        if (name.contains(part, Qt::CaseSensitive))
            return false;
    }
    if (type.compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0)
        return false;
    return !name.startsWith(QLatin1String("MSys"));
}

Result<QStringList> exportTableNames(data::Database& db)
{
    // Recorded link tables are tables of the catalogue too; the record table may not exist.
    const bool hasLinks = db.count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                                  "name = 'MSysLinks'"))
                              .value_or(0) > 0;
    // A failed check for MSysLinks counts as no link table, so the catalogue query still runs,
    // just without the UNION.
    QString sql = QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT "
                                 "LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (hasLinks)
        sql += QStringLiteral(" UNION SELECT LocalName, 'LINK' FROM MSysLinks");
    sql += QStringLiteral(" ORDER BY 1 COLLATE NOCASE, 1");
    auto rs = db.query(sql);
    if (!rs)
        return std::unexpected(rs.error());
    QStringList names;
    for (const auto& row : rs->rows()) {
        const QString name = row[0].toString();
        // UNION already removes identical name and type pairs. The contains check also drops a
        // link named like a table, keeping the first in sort order.
        if (isExportableTable(name, row[1].toString()) && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString fieldListSql(const QString& table)
{
    // The query is run only for its field list; any rows it returns are never read.
    return QStringLiteral("Select * from ") + data::SqlBracket(table) + QStringLiteral("Where ZipCode = ") +
           data::SqlQuote(QStringLiteral("00000"));
}

Result<QStringList> exportFieldNames(data::Database& db, const QString& table)
{
    QStringList names;
    const auto rs = db.query(fieldListSql(table));
    // When this query fails, for example on a table without a ZipCode column, the column list from
    // db.columns is used instead.
    if (rs) {
        for (const data::FieldInfo& f : rs->fields())
            names.append(f.name);
        return names;
    }
    const auto columns = db.columns(table);
    if (!columns)
        return std::unexpected(rs.error());
    for (const data::FieldInfo& f : *columns)
        names.append(f.name);
    return names;
}

QString exportSql(const QString& table, const QStringList& fields)
{
    QStringList bracketed;
    bracketed.reserve(fields.size());
    for (const QString& f : fields)
        bracketed.append(data::SqlBracket(f));
    // Each name goes through SqlBracket, so it is trimmed and a blank name adds an empty item.
    // Table Sales with fields Zip and Name gives "Select [Zip], [Name] from [Sales]".
    return QStringLiteral("Select ") + bracketed.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
           data::SqlBracket(table);
}

QByteArray optionsFileBytes(const ExportSettings& settings)
{
    QStringList lines;
    lines << kTableName + QLatin1Char('=') + settings.tableName;
    lines << kExportFileName + QLatin1Char('=') + settings.exportFileName;
    const bool comma = settings.fileType == ExportFileType::Comma;
    lines << kFileType + (comma ? QStringLiteral("=Comma") : QStringLiteral("=Text"));
    if (comma)
        lines << kFieldHeadings + (settings.fieldHeadings ? QStringLiteral("=1") : QStringLiteral("=0"));
    const QStringList ticked = settings.tickedFields();
    // With no field ticked, the Fields line is left out, and reading such a file back leaves every
    // loaded field ticked.
    if (!ticked.isEmpty())
        lines << kFields + QLatin1Char('=') + ticked.join(QLatin1Char(','));
    // The code page, as the program's text files are, unless a name holds a character it lacks
    // (a folder named in Cyrillic): that file is written as UTF-8, so the name is not lost.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
    // The second CR LF at the end forms the empty line that settingLines requires; without it the
    // file would read as input past end of file.
    return fitsCodePage(text) ? cp1252::encode(text) : text.toUtf8();
}

Status writeOptionsFile(const QString& fileName, const ExportSettings& settings)
{
    QSaveFile file(fileName);
    // QSaveFile replaces the target only at commit, so a failed write leaves any existing options
    // file as it was; every failure here is number 75.
    if (!file.open(QIODevice::WriteOnly))
        return fail(75, file.errorString());
    const QByteArray bytes = optionsFileBytes(settings);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(75, reason);
    }
    return {};
}

std::expected<std::vector<OptionLine>, OptionsFileError> readOptionsFile(const QString& fileName,
                                                                         const QStringList& tableNames)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(OptionsFileError{OptionsFileError::Unreadable, Error{53, file.errorString()}});
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(OptionsFileError{OptionsFileError::Corrupted, Error{62, file.errorString()}});

    const auto lines = settingLines(bytes);
    if (!lines)
        return std::unexpected(
            OptionsFileError{OptionsFileError::Corrupted, Error{62, QStringLiteral("Input past end of file")}});
    std::vector<OptionLine> out;
    for (const QString& line : *lines) {
        if (!lineIsValid(line, tableNames))
            return std::unexpected(OptionsFileError{OptionsFileError::Corrupted, Error{}});
        out.push_back(splitLine(line));
    }
    return out;
}

QStringList fieldsOfValue(const QString& value)
{
    QStringList names;
    // Items are fetched by 1-based index until GetField answers empty; the first empty answer ends
    // the list.
    for (int n = 1;; ++n) {
        const QString name = GetField(value, QStringLiteral(","), n);
        if (name.isEmpty())
            return names;
        names.append(name);
    }
}

void applyOptionLines(ExportSettings& settings, const std::vector<OptionLine>& lines, const FieldLoader& loadFields)
{
    for (const OptionLine& line : lines) {
        // Lines apply in file order. A TableName line replaces the field list with the loader's
        // columns, all ticked, so a Fields line only has an effect after it. When the loader gives
        // nothing, the list stays empty.
        if (line.key == kTableName) {
            settings.tableName = line.value;
            settings.fields.clear();
            if (const auto columns = loadFields(line.value)) {
                for (const QString& c : *columns)
                    settings.fields.push_back(ExportField{c, true});
            }
        } else if (line.key == kExportFileName) {
            settings.exportFileName = line.value;
        } else if (line.key == kFileType) {
            settings.setFileType(line.value == QLatin1String("Comma") ? ExportFileType::Comma : ExportFileType::Text);
        } else if (line.key == kFieldHeadings) {
            settings.fieldHeadings = line.value == QLatin1String("1");
        } else if (line.key == kFields) {
            // Every field is unticked first, then listed names tick fields by exact,
            // case-sensitive match. Names not among the fields are ignored.
            for (ExportField& f : settings.fields)
                f.ticked = false;
            for (const QString& name : fieldsOfValue(line.value)) {
                for (ExportField& f : settings.fields) {
                    if (f.name == name) {
                        f.ticked = true;
                        break;
                    }
                }
            }
        }
    }
}

} // namespace vz::exporting
