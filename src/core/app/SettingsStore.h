#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;

namespace vz::app {

/// Per-user key-value store standing in for the system registry: keys under roots, value names
/// case-insensitive, each value a type (1 string, 4 32-bit number) and raw bytes.
/// Every write is one transaction, so a crash never leaves a half-written value.
/// A store that cannot be opened behaves as empty: reads find nothing, writes fail.
class SettingsStore
{
public:
    enum : int { RegSz = 1, RegDword = 4 };

    struct Value
    {
        int type = 0;
        QByteArray data;
    };

    explicit SettingsStore(const QString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }

    bool keyExists(qint32 root, const QString& key) const;
    bool createKey(qint32 root, const QString& key);
    bool deleteKey(qint32 root, const QString& key);
    std::optional<Value> value(qint32 root, const QString& key, const QString& name) const;
    bool setValue(qint32 root, const QString& key, const QString& name, const Value& value);
    bool deleteValue(qint32 root, const QString& key, const QString& name);

    /// Key paths compare without regard to case and to doubled or trailing backslashes.
    static QString normalizeKey(const QString& key);

private:
    qint64 keyId(qint32 root, const QString& key) const;
    qint64 ensureKey(qint32 root, const QString& key);
    bool run(const char* sql);

    QString m_path;
    sqlite3* m_db = nullptr;
    mutable QString m_lastError;
};

} // namespace vz::app
