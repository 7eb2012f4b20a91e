#include "core/app/SettingsStore.h"

#include "core/data/Database.h"
#include "core/data/Transaction.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace vz::app {
namespace {

// Long enough to outwait another instance's own write, short enough not to hang a window.
constexpr int kBusyTimeoutMs = 2000;

const QString kKeyId = QStringLiteral("SELECT Id FROM RegKey WHERE Root = ?1 AND Path = ?2");

/// Journal and tables, each only when missing: a second instance opening the store while the
/// first one writes must be able to read it, and a read-only store still reads.
Status prepareStore(data::Database& db)
{
    if (auto mode = db.query(QStringLiteral("PRAGMA journal_mode")); !mode)
        return std::unexpected(mode.error());
    else if (mode->value(0, 0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        (void)db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // WAL with NORMAL sync: a crashed program never loses or half-writes a committed value.
    if (auto ok = db.exec(QStringLiteral("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON")); !ok)
        return ok;
    if (db.hasTable(QStringLiteral("RegKey")) && db.hasTable(QStringLiteral("RegValue")))
        return {};
    // NOCASE folds ASCII only, as registry names need.
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS RegKey(Id INTEGER PRIMARY KEY, Root INTEGER NOT NULL, "
                                  "Path TEXT NOT NULL COLLATE NOCASE, UNIQUE(Root, Path));"
                                  "CREATE TABLE IF NOT EXISTS RegValue(KeyId INTEGER NOT NULL REFERENCES RegKey(Id) "
                                  "ON DELETE CASCADE, Name TEXT NOT NULL COLLATE NOCASE, Type INTEGER NOT NULL, "
                                  "Data BLOB NOT NULL, PRIMARY KEY(KeyId, Name));"));
}

} // namespace

SettingsStore::SettingsStore(const QString& path) : m_path(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto db = data::Database::create(path);
    if (!db) {
        failed(db.error());
        return;
    }
    (*db)->setBusyTimeout(kBusyTimeoutMs);
    if (auto ok = prepareStore(**db); !ok) {
        failed(ok.error());
        return;
    }
    m_db = std::move(*db);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::setBusyTimeout(int milliseconds)
{
    if (m_db)
        m_db->setBusyTimeout(milliseconds);
}

QString SettingsStore::describe(const QString& path, const Error& error)
{
    QString what;
    switch ((-error.number) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        what = QStringLiteral("The settings store %1 is in use by another program");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        what = QStringLiteral("The settings store %1 is read-only");
        break;
    case SQLITE_FULL:
        what = QStringLiteral("The disk holding the settings store %1 is full");
        break;
    case SQLITE_IOERR:
        what = QStringLiteral("The settings store %1 cannot be read or written");
        break;
    case SQLITE_CANTOPEN:
        what = QStringLiteral("The settings store %1 cannot be opened");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        what = QStringLiteral("The settings store %1 is damaged or is no settings store");
        break;
    default:
        what = QStringLiteral("The settings store %1 failed");
        break;
    }
    return what.arg(QDir::toNativeSeparators(path)) + QStringLiteral(": ") + error.description;
}

bool SettingsStore::failed(const Error& error) const
{
    m_lastError = describe(m_path, error);
    return false;
}

QString SettingsStore::normalizeKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

Result<qint64> SettingsStore::keyId(qint32 root, const QString& key) const
{
    auto rs = m_db->query(kKeyId, {root, normalizeKey(key)});
    if (!rs)
        return std::unexpected(rs.error());
    return rs->RecordCount() > 0 ? rs->value(0, 0).toLongLong() : 0;
}

Result<qint64> SettingsStore::ensureKey(qint32 root, const QString& key)
{
    // Creating a key also creates its parents, as the registry does.
    const QStringList parts = normalizeKey(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (qsizetype i = parts.isEmpty() ? 0 : 1; i <= parts.size(); ++i) {
        auto ins = m_db->query(QStringLiteral("INSERT OR IGNORE INTO RegKey(Root, Path) VALUES(?1, ?2)"),
                               {root, parts.first(i).join(QLatin1Char('\\'))});
        if (!ins)
            return std::unexpected(ins.error());
    }
    return keyId(root, key);
}

bool SettingsStore::keyExists(qint32 root, const QString& key) const
{
    if (!m_db)
        return false;
    auto id = keyId(root, key);
    return id ? *id != 0 : failed(id.error());
}

bool SettingsStore::createKey(qint32 root, const QString& key)
{
    if (!m_db)
        return false;
    auto transaction = data::Transaction::begin(*m_db, data::Transaction::Kind::Immediate);
    if (!transaction)
        return failed(transaction.error());
    auto id = ensureKey(root, key);
    if (!id)
        return failed(id.error());
    if (auto ok = transaction->commit(); !ok)
        return failed(ok.error());
    return *id != 0;
}

bool SettingsStore::deleteKey(qint32 root, const QString& key)
{
    if (!m_db)
        return false;
    auto rs = m_db->query(QStringLiteral("DELETE FROM RegKey WHERE Root = ?1 AND Path = ?2 RETURNING Id"),
                          {root, normalizeKey(key)});
    if (!rs)
        return failed(rs.error());
    return rs->RecordCount() > 0;
}

std::optional<SettingsStore::Value> SettingsStore::value(qint32 root, const QString& key, const QString& name) const
{
    if (!m_db)
        return std::nullopt;
    auto rs = m_db->query(QStringLiteral("SELECT v.Type, v.Data FROM RegValue v JOIN RegKey k ON k.Id = v.KeyId "
                                         "WHERE k.Root = ?1 AND k.Path = ?2 AND v.Name = ?3"),
                          {root, normalizeKey(key), name});
    if (!rs) {
        failed(rs.error());
        return std::nullopt;
    }
    if (rs->RecordCount() == 0)
        return std::nullopt;
    return Value{rs->value(0, 0).toInt(), rs->value(0, 1).toByteArray()};
}

bool SettingsStore::setValue(qint32 root, const QString& key, const QString& name, const Value& value)
{
    if (!m_db)
        return false;
    // Immediate: another program's write lock is met (and waited for) before anything changes.
    auto transaction = data::Transaction::begin(*m_db, data::Transaction::Kind::Immediate);
    if (!transaction)
        return failed(transaction.error());
    auto id = ensureKey(root, key);
    if (!id)
        return failed(id.error());
    auto up = m_db->query(QStringLiteral("INSERT INTO RegValue(KeyId, Name, Type, Data) VALUES(?1, ?2, ?3, ?4) "
                                         "ON CONFLICT(KeyId, Name) DO UPDATE SET Type = excluded.Type, "
                                         "Data = excluded.Data"),
                          {*id, name, value.type, value.data.isNull() ? QByteArray("") : value.data});
    if (!up)
        return failed(up.error());
    if (auto ok = transaction->commit(); !ok)
        return failed(ok.error());
    return true;
}

bool SettingsStore::deleteValue(qint32 root, const QString& key, const QString& name)
{
    if (!m_db)
        return false;
    auto id = keyId(root, key);
    if (!id)
        return failed(id.error());
    if (*id == 0)
        return false;
    auto rs =
        m_db->query(QStringLiteral("DELETE FROM RegValue WHERE KeyId = ?1 AND Name = ?2 RETURNING KeyId"), {*id, name});
    if (!rs)
        return failed(rs.error());
    return rs->RecordCount() > 0;
}

} // namespace vz::app
