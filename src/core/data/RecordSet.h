#pragma once

#include "core/common/Error.h"
#include "core/data/FieldInfo.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vz::data {

/// A client-side result. Knows its row count, BOF/EOF, the current row and each field's declared
/// type and size. Null values are invalid QVariants.
///
/// Read whole, it holds every row from the open on. Windowed, it holds the count taken at the
/// open and only a few windows of rows, read as they are asked for: a large table costs the rows
/// on screen, not the whole table.
class RecordSet
{
public:
    using Rows = std::vector<std::vector<QVariant>>;
    /// Reads up to count rows from the 0-based row first on (fewer at the end).
    using RowReader = std::function<Result<Rows>(qint64 first, int count)>;
    /// Rows read at a time by a windowed set, and windows kept.
    static constexpr int kWindowRows = 128;
    static constexpr int kKeptWindows = 4;

    RecordSet() = default;
    RecordSet(std::vector<FieldInfo> fields, Rows rows);
    /// A windowed set of rowCount rows; firstRows (the first window, may be empty) is kept as read.
    static RecordSet windowed(std::vector<FieldInfo> fields, int rowCount, RowReader reader, Rows firstRows = {});

    bool isWindowed() const { return m_windows != nullptr; }
    /// Where a windowed set reads its later windows from; windows that failed are read again.
    void setRowReader(RowReader reader);
    /// The first failure of a window read since the last call, which clears it; the rows of a
    /// window that failed show as Null.
    std::optional<Error> takeReadError();

    int RecordCount() const { return m_windows ? m_count : static_cast<int>(m_rows.size()); }
    bool bof() const { return m_pos < 0 || RecordCount() == 0; }
    bool eof() const { return m_pos >= RecordCount() || RecordCount() == 0; }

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

    /// Every row of a set read whole; a windowed set answers none.
    const Rows& rows() const { return m_rows; }

private:
    struct Window
    {
        qint64 first = 0;
        Rows rows;
        bool failed = false;
    };
    struct Windows
    {
        RowReader reader;
        std::vector<Window> kept; // most recently used last
        std::optional<Error> error;
    };
    const std::vector<QVariant>* windowedRow(int row) const;

    std::vector<FieldInfo> m_fields;
    Rows m_rows;
    // Shared by copies of a windowed set: a cache, not a value, so a copy need not read again.
    std::shared_ptr<Windows> m_windows;
    int m_count = 0;
    int m_pos = 0;
};

/// A field's value as text; empty for Null.
QString FieldText(const QVariant& value);

} // namespace vz::data
