#pragma once

#include "core/data/RecordSet.h"

#include <QAbstractTableModel>

namespace vz::data {

/// A read-only table over a client-side RecordSet: one row per record, one column per field,
/// the field names as column headers and each value as FieldText shows it (Null is empty).
/// Cells are formatted only when a view asks for them, so a large result costs nothing until
/// it is painted.
class RecordSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordSetModel(QObject* parent = nullptr);

    /// Replaces the rows and columns shown (a model reset).
    void setRecordSet(RecordSet recordSet);
    /// The shown result; callers may move its current row, not change its rows.
    RecordSet& recordSet() { return m_rs; }
    const RecordSet& recordSet() const { return m_rs; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    RecordSet m_rs;
};

} // namespace vz::data
