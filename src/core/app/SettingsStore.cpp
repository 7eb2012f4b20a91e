#include "core/app/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

namespace vz::app {
namespace {

class Stmt
{
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, const QString& s)
    {
        const QByteArray u = s.toUtf8();
        sqlite3_bind_text(m_stmt, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const QByteArray& b)
    {
        sqlite3_bind_blob(m_stmt, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_stmt); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

SettingsStore::SettingsStore(const QString& path) : m_path(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, 2000);
    // WAL with NORMAL sync: a crashed program never loses or half-writes a committed value.
    // NOCASE folds ASCII only, as registry names need.
    const bool ok = run("PRAGMA journal_mode=WAL") && run("PRAGMA synchronous=NORMAL") &&
                    run("CREATE TABLE IF NOT EXISTS RegKey(Id INTEGER PRIMARY KEY, Root INTEGER NOT NULL, "
                        "Path TEXT NOT NULL COLLATE NOCASE, UNIQUE(Root, Path))") &&
                    run("CREATE TABLE IF NOT EXISTS RegValue(KeyId INTEGER NOT NULL REFERENCES RegKey(Id) "
                        "ON DELETE CASCADE, Name TEXT NOT NULL COLLATE NOCASE, Type INTEGER NOT NULL, "
                        "Data BLOB NOT NULL, PRIMARY KEY(KeyId, Name))") &&
                    run("PRAGMA foreign_keys=ON");
    if (!ok) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SettingsStore::~SettingsStore()
{
    sqlite3_close(m_db);
}

bool SettingsStore::run(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
        sqlite3_free(err);
        return false;
    }
    return true;
}

QString SettingsStore::normalizeKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

qint64 SettingsStore::keyId(qint32 root, const QString& key) const
{
    if (!m_db)
        return 0;
    Stmt st(m_db, "SELECT Id FROM RegKey WHERE Root = ? AND Path = ?");
    if (!st.ok())
        return 0;
    st.bind(1, root);
    st.bind(2, normalizeKey(key));
    return st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

qint64 SettingsStore::ensureKey(qint32 root, const QString& key)
{
    // Creating a key also creates its parents, as the registry does.
    const QStringList parts = normalizeKey(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (qsizetype i = parts.isEmpty() ? 0 : 1; i <= parts.size(); ++i) {
        Stmt ins(m_db, "INSERT OR IGNORE INTO RegKey(Root, Path) VALUES(?, ?)");
        if (!ins.ok())
            return 0;
        ins.bind(1, root);
        ins.bind(2, parts.first(i).join(QLatin1Char('\\')));
        if (ins.step() != SQLITE_DONE) {
            m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
            return 0;
        }
    }
    return keyId(root, key);
}

bool SettingsStore::keyExists(qint32 root, const QString& key) const
{
    return keyId(root, key) != 0;
}

bool SettingsStore::createKey(qint32 root, const QString& key)
{
    if (!m_db || !run("BEGIN IMMEDIATE"))
        return false;
    const bool ok = ensureKey(root, key) != 0;
    run(ok ? "COMMIT" : "ROLLBACK");
    return ok;
}

bool SettingsStore::deleteKey(qint32 root, const QString& key)
{
    if (!m_db)
        return false;
    Stmt st(m_db, "DELETE FROM RegKey WHERE Root = ? AND Path = ?");
    if (!st.ok())
        return false;
    st.bind(1, root);
    st.bind(2, normalizeKey(key));
    return st.step() == SQLITE_DONE && sqlite3_changes(m_db) > 0;
}

std::optional<SettingsStore::Value> SettingsStore::value(qint32 root, const QString& key, const QString& name) const
{
    if (!m_db)
        return std::nullopt;
    Stmt st(m_db, "SELECT v.Type, v.Data FROM RegValue v JOIN RegKey k ON k.Id = v.KeyId "
                  "WHERE k.Root = ? AND k.Path = ? AND v.Name = ?");
    if (!st.ok())
        return std::nullopt;
    st.bind(1, root);
    st.bind(2, normalizeKey(key));
    st.bind(3, name);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    Value v;
    v.type = sqlite3_column_int(st.get(), 0);
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(st.get(), 1));
    v.data = QByteArray(blob, sqlite3_column_bytes(st.get(), 1));
    return v;
}

bool SettingsStore::setValue(qint32 root, const QString& key, const QString& name, const Value& value)
{
    if (!m_db || !run("BEGIN IMMEDIATE"))
        return false;
    bool ok = false;
    if (const qint64 id = ensureKey(root, key)) {
        Stmt st(m_db, "INSERT INTO RegValue(KeyId, Name, Type, Data) VALUES(?, ?, ?, ?) "
                      "ON CONFLICT(KeyId, Name) DO UPDATE SET Type = excluded.Type, Data = excluded.Data");
        if (st.ok()) {
            st.bind(1, id);
            st.bind(2, name);
            st.bind(3, value.type);
            st.bind(4, value.data.isNull() ? QByteArray("") : value.data);
            ok = st.step() == SQLITE_DONE;
        }
    }
    if (!ok)
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
    run(ok ? "COMMIT" : "ROLLBACK");
    return ok;
}

bool SettingsStore::deleteValue(qint32 root, const QString& key, const QString& name)
{
    const qint64 id = keyId(root, key);
    if (!id)
        return false;
    Stmt st(m_db, "DELETE FROM RegValue WHERE KeyId = ? AND Name = ?");
    if (!st.ok())
        return false;
    st.bind(1, id);
    st.bind(2, name);
    return st.step() == SQLITE_DONE && sqlite3_changes(m_db) > 0;
}

} // namespace vz::app
