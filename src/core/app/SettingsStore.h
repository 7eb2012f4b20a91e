#pragma once

#include "core/common/Error.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vz::data {
class Database;
}

namespace vz::app {

/// Per-user key-value store standing in for the system registry: keys under roots, value names
/// case-insensitive, each value a type (1 string, 4 32-bit number) and its data: Unicode text
/// for strings (so any path survives), raw bytes otherwise. Strings an earlier version stored
/// as code page bytes still read as bytes.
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
        QByteArray data; ///< raw bytes, when not text
        QString text;    ///< the value as text, when isText
        bool isText = false;
    };

    /// What kept the store from opening for reading and writing.
    enum class Problem
    {
        None,
        Locked,     ///< another program held it for longer than the busy timeout; nothing is read
        ReadOnly,   ///< it reads, but no write can be kept
        Damaged,    ///< it is no settings store or is corrupt; nothing is read
        CannotOpen, ///< no file can be made or opened there
    };

    /// Opens the store, creating it when missing. A file that may not be written is opened
    /// read-only (without its journal when its folder is read-only too); a damaged file is left
    /// as it is until replaceDamaged().
    explicit SettingsStore(const QString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    Problem problem() const { return m_problem; }
    /// The engine's account of the problem; empty when there is none.
    Error openError() const { return m_openError; }
    /// The problem as the user is told it at start, or an empty text.
    QString problemText() const;

    /// Keeps a damaged store under a dated name beside it ("settings.db.damaged-20261213-0330")
    /// and starts a fresh one. Answers the name the damaged file now has.
    Result<QString> replaceDamaged();

    /// Test hook: stores opened while it is on take their file for one they may not write,
    /// which a test run as root cannot make with file modes.
    static void setTreatAsReadOnlyForTesting(bool on);

    /// Bounds the total time the writes from now on may wait for another program's lock (the
    /// shutdown's saves): each waits at most what is left, and once it is spent they try once.
    /// A negative time lifts the bound.
    void limitWaiting(int totalMilliseconds);
    /// How long the next write may wait for another program's lock, in milliseconds: the busy
    /// timeout, or less when limitWaiting() bounds it.
    int nextWriteWait() const;
    /// Writes that failed since the last call, each "key\\name: reason"; clears the list.
    QStringList takeFailedWrites();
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
    /// failed() for a write, which is also kept for takeFailedWrites().
    bool writeFailed(const QString& what, const Error& error);
    void open();
    bool openReadOnly();
    /// The busy timeout for the next write, within the limit set by limitWaiting().
    void beforeWrite();

    QString m_path;
    std::shared_ptr<data::Database> m_db;
    mutable QString m_lastError;
    Problem m_problem = Problem::None;
    Error m_openError;
    int m_busyTimeoutMs;
    std::optional<QDeadlineTimer> m_waitLimit;
    QStringList m_failedWrites;
};

} // namespace vz::app
