#pragma once

#include "core/data/FieldInfo.h"

#include <QVariant>

#include <vector>

namespace vz::data {

/// A client-side result: every row read at open. Knows its row count, BOF/EOF, the current row
/// and each field's declared type and size. Null values are invalid QVariants.
class RecordSet
{
public:
    RecordSet() = default;
    RecordSet(std::vector<FieldInfo> fields, std::vector<std::vector<QVariant>> rows);

    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    bool bof() const { return m_pos < 0 || m_rows.empty(); }
    bool eof() const { return m_pos >= RecordCount() || m_rows.empty(); }

    void MoveFirst() { m_pos = 0; }
    void MoveLast() { m_pos = RecordCount() - 1; }
    void MoveNext();
    void MovePrevious();
    /// 1-based position of the current row; 0 when on no row.
    int AbsolutePosition() const { return bof() || eof() ? 0 : m_pos + 1; }
    /// Moves to a 1-based row; false (and no move) when out of range.
    bool setAbsolutePosition(int position);

    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const FieldInfo& field(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }
    const std::vector<FieldInfo>& fields() const { return m_fields; }
    /// Field index by name without regard to case; -1 when absent.
    int fieldIndex(const QString& name) const;

    /// Value of the current row; invalid when on no row or the field is unknown.
    QVariant value(int column) const;
    QVariant value(const QString& name) const { return value(fieldIndex(name)); }
    QVariant value(int row, int column) const;

    const std::vector<std::vector<QVariant>>& rows() const { return m_rows; }

private:
    std::vector<FieldInfo> m_fields;
    std::vector<std::vector<QVariant>> m_rows;
    int m_pos = 0;
};

/// A field's value as text; empty for Null.
QString FieldText(const QVariant& value);

} // namespace vz::data
