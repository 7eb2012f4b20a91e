/*
 * Builds the state limit of a standard report and reads it back. buildStateList quotes the first
 * two characters of each included entry into a bracketed list. findStateColumn picks the column
 * the list applies to, and selectionFormula joins table, column and list into the formula text.
 * parseSelectionFormula recovers the table, column and values from such a text.
 */
#include "core/reports/StateSelection.h"

#include "core/common/Cp1252.h"
#include "core/data/ZipLookup.h"

#include <QRegularExpression>

namespace vz::reports {

QString buildStateList(const QStringList& available, const QStringList& included)
{
    // An empty result means no limit; available is used only for this emptiness test.
    if (available.isEmpty() || included.isEmpty())
        return {};
    QStringList quoted;
    quoted.reserve(included.size());
    for (const QString& entry : included)
        quoted << data::SqlQuote(entry.left(2));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString findStateColumn(const std::vector<data::FieldInfo>& columns)
{
    for (const data::FieldInfo& f : columns) {
        // The name comparison ignores case, so "ShipState" with defined size 2 matches, while a
        // "STATE" column of size 20 does not.
        if (cp1252::upper(f.name).endsWith(u"STATE") && f.definedSize == 2)
            return f.name;
    }
    return {};
}

QString selectionFormula(const QString& table, const QString& column, const QString& stateList)
{
    return QLatin1Char('{') + table + QLatin1Char('.') + column + QStringLiteral("} in ") + stateList;
}

std::optional<SelectionFilter> parseSelectionFormula(const QString& formula)
{
    // The table capture is greedy and the column cannot hold "." or "}", so "{A.B.C} in ['X']"
    // gives table "A.B" and column "C".
    static const QRegularExpression form(QStringLiteral(R"(^\{(.+)\.([^.}]+)\}\s+in\s+\[(.*)\]$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(formula.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    SelectionFilter filter{m.captured(1), m.captured(2), {}};
    // Literals as SqlQuote writes them: 'x' with '' for an apostrophe, or "x".
    static const QRegularExpression literal(QStringLiteral(R"re('((?:[^']|'')*)'|"([^"]*)")re"));
    auto it = literal.globalMatch(m.captured(3));
    while (it.hasNext()) {
        const auto lit = it.next();
        // A start of 1 or more for group 1 marks a single-quoted literal, whose doubled
        // apostrophes are undone; otherwise group 2 holds the double-quoted text as it stands.
        filter.values << (lit.capturedStart(1) >= 0 ? lit.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"))
                                                    : lit.captured(2));
    }
    return filter;
}

} // namespace vz::reports
