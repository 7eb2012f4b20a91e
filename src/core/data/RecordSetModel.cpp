/*
 * Shows a RecordSet to Qt views as a flat, read-only table. setRecordSet swaps the whole result
 * inside a model reset, and every count, cell and header is read straight from the held set.
 */
#include "core/data/RecordSetModel.h"

namespace vz::data {

RecordSetModel::RecordSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordSetModel::setRecordSet(RecordSet recordSet)
{
    // The reset wraps the move so that attached views drop their cached indexes before the row and
    // field counts change.
    beginResetModel();
    m_rs = std::move(recordSet);
    endResetModel();
}

int RecordSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rs.RecordCount();
}

int RecordSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rs.fieldCount();
}

QVariant RecordSetModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Reads by row index instead of moving the current row, so painting leaves the set's
        // position alone.
        return FieldText(m_rs.value(index.row(), index.column()));
    case Qt::TextAlignmentRole:
        if (m_rs.field(index.column()).kind == FieldKind::Numeric)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_rs.fieldCount() ? QVariant(m_rs.field(section).name) : QVariant();
    // Vertical headers number rows from 1, so section 0 shows 1.
    return section >= 0 && section < m_rs.RecordCount() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace vz::data
