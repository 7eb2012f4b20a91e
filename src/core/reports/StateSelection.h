#pragma once

#include "core/data/FieldInfo.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// The state limit of a standard report: the state list the state selection window builds and
/// the record selection formula made from it.
namespace vz::reports {

/// "['CA', 'NV']" from list entries "CA California", "NV Nevada" (first two characters, quoted
/// as SQL literals), when both lists hold entries; the empty text (no limit) otherwise.
QString buildStateList(const QStringList& available, const QStringList& included);

/// The first column whose upper-cased name ends in "STATE" and whose defined size is 2; empty
/// when there is none.
QString findStateColumn(const std::vector<data::FieldInfo>& columns);

/// "{" + table + "." + column + "} in " + stateList.
QString selectionFormula(const QString& table, const QString& column, const QString& stateList);

/// A parsed "{Table.Column} in ['A', 'B']".
struct SelectionFilter
{
    QString table;
    QString column;
    QStringList values;
};

/// Reads a selection formula back; nullopt when it is not of that form.
std::optional<SelectionFilter> parseSelectionFormula(const QString& formula);

} // namespace vz::reports
