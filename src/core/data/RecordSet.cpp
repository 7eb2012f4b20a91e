/*
 * Holds a result's fields and rows, either all in memory or as a windowed set that reads
 * fixed-size windows of rows through a reader when they are asked for. A windowed set keeps a few
 * windows, the one used last at the back. MoveNext and MovePrevious keep the cursor m_pos between
 * -1 and the record count, and value(column) reads the row at the cursor. FieldText turns a cell
 * into the text the program shows.
 */
#include "core/data/RecordSet.h"

#include "core/common/Formats.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <utility>

namespace vz::data {

RecordSet::RecordSet(std::vector<FieldInfo> fields, Rows rows) : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

RecordSet RecordSet::windowed(std::vector<FieldInfo> fields, int rowCount, RowReader reader, Rows firstRows)
{
    RecordSet rs;
    rs.m_fields = std::move(fields);
    // A negative count gives an empty set.
    rs.m_count = std::max(rowCount, 0);
    rs.m_windows = std::make_shared<Windows>();
    rs.m_windows->reader = std::move(reader);
    // Rows read together with the count become the window at row 0, so the first paint needs no
    // further read.
    if (!firstRows.empty())
        rs.m_windows->kept.push_back(Window{0, std::move(firstRows)});
    return rs;
}

void RecordSet::setRowReader(RowReader reader)
{
    if (!m_windows)
        return;
    m_windows->reader = std::move(reader);
    // Failed windows are dropped so the new reader tries them again; windows already read are
    // kept.
    std::erase_if(m_windows->kept, [](const Window& w) { return w.failed; });
}

std::optional<Error> RecordSet::takeReadError()
{
    if (!m_windows)
        return std::nullopt;
    // Hands over the first read error once and clears it, so each failure is reported one time.
    return std::exchange(m_windows->error, std::nullopt);
}

const std::vector<QVariant>* RecordSet::windowedRow(int row) const
{
    Windows& w = *m_windows;
    // Windows start at multiples of kWindowRows: were it 100, row 250 would lie in the window
    // starting at 200, at offset 50.
    const qint64 first = row - row % kWindowRows;
    const auto at = [row](const Window& window) -> const std::vector<QVariant>* {
        // A row past the end of a short or failed window gives null, which value() turns into an
        // empty cell.
        const auto offset = static_cast<std::size_t>(row - window.first);
        return offset < window.rows.size() ? &window.rows[offset] : nullptr;
    };
    // A view asks for the cells of a few rows in turn: the window used last answers nearly always.
    if (!w.kept.empty() && w.kept.back().first == first)
        return at(w.kept.back());
    for (auto it = w.kept.begin(); it != w.kept.end(); ++it) {
        if (it->first == first) {
            // Rotating moves the hit to the back, so the list stays in order of last use and the
            // front is the one let go.
            std::rotate(it, it + 1, w.kept.end());
            return at(w.kept.back());
        }
    }
    Window window{first, {}, false};
    // With no reader the window fails with the unusable-connection error.
    auto read = w.reader ? w.reader(first, kWindowRows) : Result<Rows>(std::unexpected(connectionUnusableError()));
    if (read) {
        window.rows = std::move(*read);
    } else {
        window.failed = true;
        // Only the first error is kept until takeReadError takes it.
        if (!w.error)
            w.error = read.error();
    }
    // A window that failed is kept empty too: a paint asks for each of its cells, and one failed
    // read is enough.
    if (static_cast<int>(w.kept.size()) >= kKeptWindows)
        w.kept.erase(w.kept.begin());
    // The oldest window has already been let go if kKeptWindows were held, so the list never grows
    // past that count.
    w.kept.push_back(std::move(window));
    return at(w.kept.back());
}

void RecordSet::MoveNext()
{
    // Stops at the record count, one past the last row.
    if (m_pos < RecordCount())
        ++m_pos;
}

void RecordSet::MovePrevious()
{
    // Stops at -1, before the first row.
    if (m_pos >= 0)
        --m_pos;
}

bool RecordSet::setAbsolutePosition(int position)
{
    // Positions are 1-based, so 1 selects row 0; a position out of range leaves the cursor where
    // it was.
    if (position < 1 || position > RecordCount())
        return false;
    m_pos = position - 1;
    return true;
}

int RecordSet::fieldIndex(const QString& name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // The first name that matches without regard to case wins.
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QVariant RecordSet::value(int column) const
{
    if (bof() || eof())
        return {};
    return value(m_pos, column);
}

QVariant RecordSet::value(int row, int column) const
{
    // Any row or column out of range gives an invalid QVariant instead of failing.
    if (row < 0 || row >= RecordCount() || column < 0 || column >= fieldCount())
        return {};
    if (m_windows) {
        const std::vector<QVariant>* values = windowedRow(row);
        return values && static_cast<std::size_t>(column) < values->size() ? (*values)[static_cast<std::size_t>(column)]
                                                                           : QVariant();
    }
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

QString FieldText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
        return fmt::general(value.toDouble());
    case QMetaType::Float:
        return fmt::generalSingle(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return fmt::shortDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at midnight shows as a date alone.
        if (dt.time() == QTime(0, 0))
            return fmt::shortDate(dt.date());
        return fmt::dateTimeText(dt);
    }
    default:
        return value.toString();
    }
}

} // namespace vz::data
