#pragma once

#include "core/common/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vz::data {
class Database;
}

namespace vz::app {

/// Per-user key-value store standing in for the system registry: keys under roots, value names
/// case-insensitive, each value a type (1 string, 4 32-bit number) and raw bytes.
/// Every write is one transaction, so a crash, a full disk or a refused COMMIT never leaves a
/// half-written value. Another program holding the store waits a write for a short while
/// (busy timeout), then fails it. A store that cannot be opened behaves as empty: reads find
/// nothing, writes fail. Failures never throw; lastError() says why in words.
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
    /// Why the last failed operation failed: the store in use by another program, read-only, on
    /// a full disk, damaged..., with the engine's own words after a colon.
    QString lastError() const { return m_lastError; }
    /// How long a write waits for another program's lock before it fails.
    void setBusyTimeout(int milliseconds);

    bool keyExists(qint32 root, const QString& key) const;
    bool createKey(qint32 root, const QString& key);
    bool deleteKey(qint32 root, const QString& key);
    std::optional<Value> value(qint32 root, const QString& key, const QString& name) const;
    bool setValue(qint32 root, const QString& key, const QString& name, const Value& value);
    bool deleteValue(qint32 root, const QString& key, const QString& name);

    /// Key paths compare without regard to case and to doubled or trailing backslashes.
    static QString normalizeKey(const QString& key);

    /// A store failure put into words for the user.
    static QString describe(const QString& path, const Error& error);

private:
    Result<qint64> keyId(qint32 root, const QString& key) const;
    Result<qint64> ensureKey(qint32 root, const QString& key);
    /// Records the failure for lastError() and answers false.
    bool failed(const Error& error) const;

    QString m_path;
    std::shared_ptr<data::Database> m_db;
    mutable QString m_lastError;
};

} // namespace vz::app
