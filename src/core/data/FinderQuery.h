#pragma once

#include <QString>

namespace vz::data {

/// Which box a ZIP code search was run from.
enum class FinderMode { Zip, City, County };

/// One search of the ZIP code finder: the box it came from, the text it searched for and the
/// query text, split into the base SQL and its order clause (the grid runs base + order).
struct FinderQuery
{
    FinderMode mode = FinderMode::Zip;
    QString findText;
    QString baseSql;
    QString orderClause;

    QString sql() const { return baseSql + orderClause; }
};

/// The search for the three boxes of the finder. The first box that is not empty (untrimmed)
/// chooses the mode; with all three empty the ZIP mode matches every code. City and county take
/// an optional ", state" after the first comma; values are upper-cased in the single-byte code
/// page and quoted with SqlQuote, so any text gives a well-formed query.
FinderQuery buildFinderQuery(const QString& zip, const QString& city, const QString& county);

/// The query that returns no rows but gives the grid the four columns of a ZIP search.
QString emptyFinderSql();

/// " order by [column]" and, for a descending sort, a blank and descWord ("desc" from the grid's
/// pop-up menu, "Desc" from the main window's sort command). The column name is trimmed and
/// quoted by SqlBracket, so any name a table may hold sorts by that column.
QString orderByColumn(const QString& column, const QString& descWord = {});

/// The table browser's query: "select * from [table] " + whereClause, the table name trimmed and
/// quoted by SqlBracket. whereClause is empty or a complete clause starting with a blank.
QString browserSql(const QString& table, const QString& whereClause);

} // namespace vz::data
