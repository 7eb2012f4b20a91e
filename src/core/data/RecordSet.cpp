#include "core/data/RecordSet.h"

#include "core/common/Formats.h"

#include <QDate>
#include <QDateTime>

namespace vz::data {

RecordSet::RecordSet(std::vector<FieldInfo> fields, std::vector<std::vector<QVariant>> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

void RecordSet::MoveNext()
{
    if (m_pos < RecordCount())
        ++m_pos;
}

void RecordSet::MovePrevious()
{
    if (m_pos >= 0)
        --m_pos;
}

bool RecordSet::setAbsolutePosition(int position)
{
    if (position < 1 || position > RecordCount())
        return false;
    m_pos = position - 1;
    return true;
}

int RecordSet::fieldIndex(const QString& name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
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
    if (row < 0 || row >= RecordCount() || column < 0 || column >= fieldCount())
        return {};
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
        if (dt.time() == QTime(0, 0))
            return fmt::shortDate(dt.date());
        return fmt::dateTimeText(dt);
    }
    default:
        return value.toString();
    }
}

} // namespace vz::data
