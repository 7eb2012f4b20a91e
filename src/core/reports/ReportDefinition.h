#pragma once

#include "core/common/Error.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// Report definitions (Reports/*.rpt): a small line-based text format, described for report
/// authors in Reports/README-rpt.txt.
namespace vz::reports {

/// A column of a report table, written "Table.Column".
struct FieldRef
{
    QString table;
    QString column;

    QString text() const { return table + QLatin1Char('.') + column; }
    bool operator==(const FieldRef&) const = default;
};

struct ReportColumn
{
    FieldRef field;
    QString heading;
    int width = 10; ///< in average characters
    bool alignRight = false;
    QString picture; ///< number picture for numeric values ("#0.00"); empty: the general form
};

/// "Link: Lookup.Key = Other.Column": each row takes the first row of the lookup table whose Key
/// equals the row's Other.Column (no row found: the lookup's columns are empty).
struct ReportLink
{
    FieldRef lookup;
    FieldRef source;
};

struct SortKey
{
    FieldRef field;
    bool descending = false;
};

struct ReportDefinition
{
    QString title;
    QStringList tables; ///< in the order written; the report's tables are handled in this order
    std::vector<ReportLink> links;
    std::vector<ReportColumn> columns;
    std::vector<SortKey> sort;
    std::optional<FieldRef> group;
    QString groupHeader; ///< placeholders {Table.Column} (from the group's first row), {value}
    QString groupFooter; ///< placeholders {value}, {count}
    /// Fields shown with the template engine's decoding of codes (TimeZone, Classification,
    /// FacilityCode: "Pacific Standard Time" for 8).
    std::vector<FieldRef> decoded;
    bool distinct = false;
    bool landscape = false;
    QString pageHeader; ///< placeholders {title}, {date}, {page}, {pages}
    QString pageFooter;
    QString reportFooter; ///< placeholders {count}, {date}

    /// The table whose rows make the report's rows: the first one that is not looked up.
    QString drivingTable() const;
};

/// What a definition may ask for. A definition is a file a user may be sent: each bound keeps
/// what building the report costs within reason (cells, sort values and picture texts are
/// made per row of a table of tens of thousands of rows).
namespace limits {
inline constexpr int kTables = 16;
inline constexpr int kLinks = 16;
inline constexpr int kColumns = 100;
inline constexpr int kSortKeys = 16;
inline constexpr int kDecoded = 100;
inline constexpr int kPictureLength = 64;
inline constexpr int kTextLength = 1000; ///< title, heading, header and footer texts
inline constexpr int kPages = 10000;     ///< pages of a built report
inline constexpr qint64 kFileBytes = 1024 * 1024;
} // namespace limits

/// Parses a definition. Errors name the line: "Line 4: unknown entry "Colour"", and a bound
/// of limits a line goes beyond: "Line 9: a report may have at most 100 columns".
Result<ReportDefinition> parseReportDefinition(const QString& text);

/// Reads and parses a definition file (8-bit text).
Result<ReportDefinition> loadReportDefinition(const QString& path);

} // namespace vz::reports
