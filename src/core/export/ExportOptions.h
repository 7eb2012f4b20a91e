#pragma once

#include "core/common/Error.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace vz::data {
class Database;
}

namespace vz::exporting {

enum class ExportFileType
{
    Comma,
    Text
};

/// One entry of the field list: a column of the chosen table and whether it is exported.
struct ExportField
{
    QString name;
    bool ticked = true;
};

/// What an export is set up with, as the wizard shows it and the options file stores it.
struct ExportSettings
{
    QString tableName;
    QString exportFileName; ///< as typed; may be empty
    ExportFileType fileType = ExportFileType::Comma;
    bool fieldHeadings = true;
    std::vector<ExportField> fields; ///< in column order

    QStringList tickedFields() const;
    /// Chooses the file type: fixed-length fields take no heading line.
    void setFileType(ExportFileType type);
};

/// Whether a table of the database's catalogue is offered for export: not the program's own
/// tables ("Master", "State", "ZipCode", "ZCTA"), no link or geography or export work table
/// (names holding "Lnk", "Shape" or "Exp", case-sensitive), no saved query (type "VIEW", any
/// case) and no engine table ("MSys..." names).
bool isExportableTable(const QString& name, const QString& type);

/// The tables offered for export, in catalogue order (by name, without regard to case): the
/// tables, views and recorded link tables of db that isExportableTable() lets through.
Result<QStringList> exportTableNames(data::Database& db);

/// The query that names a table's columns and returns no rows:
/// "Select * from [ZipPro]Where ZipCode = '00000'".
QString fieldListSql(const QString& table);

/// The columns of a table in their order, read through fieldListSql(); a table without a
/// ZipCode column has its columns read from the catalogue instead. The error is the query's.
Result<QStringList> exportFieldNames(data::Database& db, const QString& table);

/// The export query for the ticked fields: "Select [ZipCode], [State] from [ZipPro]"; with no
/// field ticked "Select  from [ZipPro]".
QString exportSql(const QString& table, const QStringList& fields);

/// One "key=value" line of an options file: the key is everything before the first "=".
struct OptionLine
{
    QString key;
    QString value;
};

/// The options file's content: one line per setting, CR LF, and the ending empty line.
QByteArray optionsFileBytes(const ExportSettings& settings);

/// Writes the options file. The file is replaced whole: a failing write leaves an earlier file
/// of that name as it was. The error's description says why.
Status writeOptionsFile(const QString& fileName, const ExportSettings& settings);

/// Why an options file was not loaded.
struct OptionsFileError
{
    enum Kind
    {
        Unreadable, ///< the file did not open; error.description says why
        Corrupted,  ///< a line failed the check, or the file has no ending empty line
    };
    Kind kind = Corrupted;
    Error error;
};

/// Reads an options file and checks every line before the first empty one: "TableName" must
/// name one of tableNames exactly, "FileType" be "Text" or "Comma", "FieldHeadings" "1" or "0",
/// and every line must hold "=". Answers the lines in file order; nothing after the empty line
/// is read. Lines may end in CR LF, LF or CR.
std::expected<std::vector<OptionLine>, OptionsFileError> readOptionsFile(const QString& fileName,
                                                                         const QStringList& tableNames);

/// The field names a "Fields" value names, from the first up to the first empty one.
QStringList fieldsOfValue(const QString& value);

/// The columns of a table when it is chosen; nullopt when they could not be read (the loader
/// has told the user why), which leaves the field list empty.
using FieldLoader = std::function<std::optional<QStringList>(const QString& table)>;

/// Applies checked lines in file order: "TableName" chooses the table and loads its fields, all
/// ticked; "ExportFileName" sets the target; "FileType" "Comma" chooses comma-delimited, any other
/// value fixed-length; "FieldHeadings" sets the headings switch; "Fields" unticks every field and
/// ticks the first field of each name it holds (names not in the list are skipped). Other keys
/// are ignored.
void applyOptionLines(ExportSettings& settings, const std::vector<OptionLine>& lines, const FieldLoader& loadFields);

} // namespace vz::exporting
