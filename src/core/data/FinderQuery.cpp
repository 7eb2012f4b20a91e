/*
 * Builds the SQL text of the ZIP code finder and the table browser. The finder's search over
 * ZipPro is chosen by which box holds text, and its order clause is kept apart from the base text
 * so the grid can sort again. The file also gives a query with the search's columns and no rows,
 * and order and browse clauses whose names are quoted with SqlBracket.
 */
#include "core/data/FinderQuery.h"

#include "core/data/ZipLookup.h"
#include "core/common/Cp1252.h"
#include "core/common/Formats.h"

namespace vz::data {
namespace {

const QString kZipSelect = QStringLiteral("Select ZipCode,CityName,County,State from ZipPro Where ZipCode like ");
const QString kPlaceSelect = QStringLiteral("Select ZipCode,CityName,MajorCity,County,State from ZipPro Where ");

// "<column> like 'TEXT%'" with an optional " and State = 'ST'" after the first comma. The part
// before the comma is kept as typed (SqlQuote trims only the ends of the whole pattern).
QString placeCondition(const QString& column, const QString& text)
{
    // Only the first comma splits the text: "Springfield, IL" gives "like 'SPRINGFIELD%' and State
    // = 'IL'", and any later comma stays in the state text.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return column + QStringLiteral(" like ") + SqlQuote(cp1252::upper(text) + QLatin1Char('%'));
    const QString place = text.left(comma);
    const QString state = fmt::trimBlanks(QStringView(text).mid(comma + 1));
    return column + QStringLiteral(" like ") + SqlQuote(cp1252::upper(place) + QLatin1Char('%')) +
           QStringLiteral(" and State = ") + SqlQuote(cp1252::upper(state));
}

} // namespace

FinderQuery buildFinderQuery(const QString& zip, const QString& city, const QString& county)
{
    FinderQuery q;
    // The zip box wins whenever it holds text; with all three boxes empty the pattern is just "%",
    // which matches every code.
    if (!zip.isEmpty() || (city.isEmpty() && county.isEmpty())) {
        q.mode = FinderMode::Zip;
        q.findText = zip;
        q.baseSql = kZipSelect + SqlQuote(zip + QLatin1Char('%'));
        q.orderClause = QStringLiteral(" order by ZipCode");
    } else if (!city.isEmpty()) {
        q.mode = FinderMode::City;
        q.findText = city;
        q.baseSql = kPlaceSelect + placeCondition(QStringLiteral("CityName"), city);
        q.orderClause = QStringLiteral(" order by CityName, ZipCode");
    } else {
        q.mode = FinderMode::County;
        q.findText = county;
        q.baseSql = kPlaceSelect + placeCondition(QStringLiteral("County"), county);
        q.orderClause = QStringLiteral(" order by County, ZipCode");
    }
    return q;
}

QString emptyFinderSql()
{
    // Uses the same select as a ZIP search, so the grid gets the same columns a real search would
    // give.
    return kZipSelect + SqlQuote(QStringLiteral("ZZZ%"));
}

QString orderByColumn(const QString& column, const QString& descWord)
{
    QString clause = QStringLiteral(" order by ") + SqlBracket(column);
    // An empty descWord leaves the sort ascending.
    if (!descWord.isEmpty())
        clause += QLatin1Char(' ') + descWord;
    return clause;
}

QString browserSql(const QString& table, const QString& whereClause)
{
    // whereClause is appended as given, after one blank.
    return QStringLiteral("select * from ") + SqlBracket(table) + QLatin1Char(' ') + whereClause;
}

} // namespace vz::data
