/*
 * Writes and reads typed values through a SettingsStore under the key set by MajorKey and SubKey.
 * Each failing store call records a code and message, which Status, LastErr and LastErrMsg report.
 * A successful SetValue remembers the value, its name and its type, and DeleteValue later deletes
 * by that remembered name. GetValue turns stored bytes back into a QString or a qint32.
 */
#include "core/app/vellRegMgr.h"

#include "core/app/SettingsStore.h"
#include "core/common/Cp1252.h"

#include <QtEndian>

namespace vz::app {

vellRegMgr::vellRegMgr(SettingsStore& store, qint32 majorKey, const QString& subKey)
    : m_store(store), m_majorKey(majorKey), m_subKey(subKey)
{
}

void vellRegMgr::recordError(qint32 code, const QString& text)
{
    m_lastErr = code;
    m_lastErrMsg = text;
    // Only a successful SetValue clears this flag again.
    m_failed = true;
}

bool vellRegMgr::SetValue(const QString& valueName, qint32 valueType, const QVariant& value)
{
    const auto typeId = value.metaType().id();
    // An invalid or empty-text value is refused before the store is touched, so no error is
    // recorded for it.
    if (!value.isValid() || (typeId == QMetaType::QString && value.toString().isEmpty()))
        return false;

    SettingsStore::Value stored;
    if (valueType == SettingsStore::RegSz) {
        stored.type = SettingsStore::RegSz;
        stored.text = value.toString();
        stored.isText = true;
    } else if (valueType == SettingsStore::RegDword) {
        qint32 number = 0;
        if (typeId == QMetaType::Int || typeId == QMetaType::Short)
            number = value.toInt();
        else if (typeId == QMetaType::Bool)
            number = value.toBool() ? -1 : 0;
        else
            return false;
        stored.type = SettingsStore::RegDword;
        stored.data.resize(4);
        // A DWORD is kept as exactly four little-endian bytes; GetValue reads it back only when
        // the size is 4.
        qToLittleEndian(number, stored.data.data());
    } else {
        return false;
    }

    if (!m_store.setValue(m_majorKey, m_subKey, valueName, stored)) {
        recordError(5, m_store.lastError());
        return false;
    }
    // These are remembered only after the store accepts the write. DeleteValue uses m_valueName.
    m_value = value;
    m_valueName = valueName;
    m_valType = valueType;
    m_failed = false;
    return true;
}

QVariant vellRegMgr::GetValue(const QString& valueName)
{
    // A missing key and a missing value are recorded with different messages, but both return an
    // invalid QVariant.
    if (!m_store.keyExists(m_majorKey, m_subKey)) {
        recordError(2, QStringLiteral("The system cannot find the key specified."));
        return {};
    }
    const auto stored = m_store.value(m_majorKey, m_subKey, valueName);
    if (!stored) {
        recordError(2, QStringLiteral("The system cannot find the file specified."));
        return {};
    }
    if (stored->type == SettingsStore::RegSz)
        return stored->isText ? stored->text : cp1252::decode(stored->data);
    if (stored->type == SettingsStore::RegDword && stored->data.size() == 4)
        return qFromLittleEndian<qint32>(stored->data.constData());
    return {};
}

bool vellRegMgr::keyExists() const
{
    return m_store.keyExists(m_majorKey, m_subKey);
}

bool vellRegMgr::DeleteValue()
{
    return m_store.deleteValue(m_majorKey, m_subKey, m_valueName);
}

bool vellRegMgr::DeleteKey()
{
    return m_store.deleteKey(m_majorKey, m_subKey);
}

bool vellRegMgr::AddKey()
{
    return m_store.createKey(m_majorKey, m_subKey);
}

} // namespace vz::app
