#pragma once

#include <QString>
#include <QVariant>

namespace vz::app {

class SettingsStore;

/// Predefined root handle values, kept as the registry knows them.
inline constexpr qint32 HKEY_CURRENT_USER_ROOT = static_cast<qint32>(0x80000001u);
inline constexpr qint32 HKEY_LOCAL_MACHINE_ROOT = static_cast<qint32>(0x80000002u);

/// The program's settings key.
inline const QString kSettingsKey = QStringLiteral("Software\\vell Software\\vellVedIruzado\\");

/// Registry access in the program's terms. Each user makes its own instance, sets MajorKey and
/// SubKey, and calls the operations; no handle is held between calls and nothing ever throws:
/// reads give an empty (invalid) value, writes answer false, the error state records why.
class vellRegMgr
{
public:
    explicit vellRegMgr(SettingsStore& store, qint32 majorKey = HKEY_LOCAL_MACHINE_ROOT,
                        const QString& subKey = kSettingsKey);

    /// Writes a value. An empty text writes nothing and answers false. Type 1 writes the value as
    /// text; type 4 only a 32-bit or 16-bit integer or a Boolean (true is -1). Other types write
    /// nothing.
    bool SetValue(const QString& valueName, qint32 valueType, const QVariant& value);

    /// Type 1 values come back as QString, type 4 as qint32; anything else is an invalid QVariant.
    QVariant GetValue(const QString& valueName);

    /// GetValue converted to text; empty when missing.
    QString GetText(const QString& valueName) { return GetValue(valueName).toString(); }

    bool Status() const { return m_failed; }
    QString LastErrMsg() const { return m_lastErrMsg; }
    qint32 LastErr() const { return m_lastErr; }

    bool keyExists() const;
    bool enumName(const QString&, qint32) { return false; }
    bool enumSubKey(const QString&, qint32) { return false; }

    /// Deletes the value named by ValueName.
    bool DeleteValue();
    bool DeleteKey();
    bool AddKey();

    qint32 ValType() const { return m_valType; }
    QVariant Value() const { return m_value; }
    void setValue(const QVariant& v) { m_value = v; }
    QString ValueName() const { return m_valueName; }
    void setValueName(const QString& n) { m_valueName = n; }
    QString SubKey() const { return m_subKey; }
    void setSubKey(const QString& k) { m_subKey = k; }
    qint32 MajorKey() const { return m_majorKey; }
    void setMajorKey(qint32 k) { m_majorKey = k; }

private:
    void recordError(qint32 code, const QString& text);

    SettingsStore& m_store;
    qint32 m_majorKey;
    QString m_subKey;
    QString m_valueName;
    QVariant m_value;
    qint32 m_valType = 0;
    qint32 m_lastErr = 0;
    QString m_lastErrMsg;
    bool m_failed = false;
};

} // namespace vz::app
