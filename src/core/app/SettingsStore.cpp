/*
 * Implements SettingsStore over an SQLite file with two tables: RegKey holds one row per root and
 * normalized path, and RegValue holds each named value's type and data under a key id.
 * Construction and replaceDamaged go through open(), which checks whether the file and its folder
 * may be written and prepares the store. On a read-only or permission failure open() falls back to
 * openReadOnly(), and any failure leaves m_db null and sets m_problem and m_openError. Every
 * public operation checks m_db first, and each write calls beforeWrite() so limitWaiting() can
 * shorten the busy timeout. Failures go through failed() or writeFailed(), which use describe() to
 * put the error into words for lastError() and takeFailedWrites().
 */
#include "core/app/SettingsStore.h"

#include "core/data/Database.h"
#include "core/data/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vz::app {
namespace {

// Long enough to outwait another instance's own write, short enough not to hang a window.
constexpr int kBusyTimeoutMs = 2000;

// Line break placed between the two sentences of problemText().
const QString kCrLf = QStringLiteral("\r\n");

// Shared by every store in the process and read only in open(), so it takes effect for stores
// opened or replaced after it is set.
bool s_treatAsReadOnly = false;

// Path must already be normalized; the NOCASE collation on Path makes the match ignore ASCII case.
const QString kKeyId = QStringLiteral("SELECT Id FROM RegKey WHERE Root = ?1 AND Path = ?2");

/// Journal and tables, each only when missing: a second instance opening the store while the
/// first one writes must be able to read it, and a read-only store still reads.
Status prepareStore(data::Database& db)
{
    // The mode is read first and switched only when it is not WAL, since switching needs a write;
    // the switch's result is ignored, so a store that cannot change its mode still opens.
    if (auto mode = db.query(QStringLiteral("PRAGMA journal_mode")); !mode)
        return std::unexpected(mode.error());
    else if (mode->value(0, 0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        (void)db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // WAL with NORMAL sync: a crashed program never loses or half-writes a committed value.
    if (auto ok = db.exec(QStringLiteral("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON")); !ok)
        return ok;
    // A truncated file may still show its first page; the check reads every page, which for a
    // store of a few kilobytes costs nothing.
    auto check = db.query(QStringLiteral("PRAGMA quick_check"));
    if (!check)
        return std::unexpected(check.error());
    // The check's first row is "ok" on a sound file; anything else becomes a corrupt error
    // carrying that text, which open() reports as Damaged.
    if (check->value(0, 0).toString() != u"ok")
        return fail(-SQLITE_CORRUPT, check->value(0, 0).toString());
    // With both tables present nothing is written, so a store that can only be read still passes.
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

// Opening happens at once; failures never throw and are read afterwards from isOpen(), problem()
// and openError().
SettingsStore::SettingsStore(const QString& path) : m_path(path), m_busyTimeoutMs(kBusyTimeoutMs)
{
    open();
}

void SettingsStore::setTreatAsReadOnlyForTesting(bool on)
{
    s_treatAsReadOnly = on;
}

void SettingsStore::open()
{
    // State from an earlier open is cleared first, because replaceDamaged() reopens the same
    // object.
    m_db.reset();
    m_problem = Problem::None;
    m_openError = {};
    const QFileInfo file(m_path);
    // Making the folder lets a store be created in a new folder; the result is not checked, and a
    // folder that could not be made fails the write test below.
    QDir().mkpath(file.absolutePath());
    const bool exists = file.exists();
    // The journal's files are made beside the store: a folder that may not be written makes the
    // store read-only too.
    const auto mayWrite = [](const QString& name) { return ::access(QFile::encodeName(name).constData(), W_OK) == 0; };
    // The store counts as writable only when its folder may be written and, if the file exists,
    // the file too; a missing file in a writable folder counts as writable because create() will
    // make it.
    const bool writable = !s_treatAsReadOnly && mayWrite(file.absolutePath()) &&
                          (!exists || mayWrite(file.absoluteFilePath()));
    if (!writable) {
        // A missing file cannot be made in a folder that may not be written, so there is nothing
        // to open read-only.
        if (!exists) {
            m_openError = Error{-SQLITE_CANTOPEN, QStringLiteral("its folder may not be written")};
            m_problem = Problem::CannotOpen;
        } else if (openReadOnly()) {
            return;
        }
        // Reached for the missing file and for a failed read-only open, whose m_problem and
        // m_openError stand; failed() puts the error into lastError().
        failed(m_openError);
        return;
    }
    auto db = data::Database::create(m_path);
    Status ok = db ? Status{} : Status{std::unexpected(db.error())};
    if (ok) {
        (*db)->setBusyTimeout(m_busyTimeoutMs);
        ok = prepareStore(**db);
    }
    if (ok) {
        m_db = std::move(*db);
        return;
    }
    m_openError = ok.error();
    // Error numbers carry the negated SQLite code, and the low byte is the primary code of an
    // extended one: SQLITE_BUSY_SNAPSHOT 517 gives 517 & 0xff = 5, SQLITE_BUSY.
    switch ((-ok.error().number) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        m_problem = Problem::Locked;
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        // A file that refused the write is retried read-only; if that fails too, the problem
        // openReadOnly() set is kept.
        if (openReadOnly())
            return;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        m_problem = Problem::Damaged;
        break;
    default:
        m_problem = Problem::CannotOpen;
        break;
    }
    failed(m_openError);
}

bool SettingsStore::openReadOnly()
{
    // A WAL store in a folder that may not be written has no -shm file to read through: read
    // it as an immutable file instead.
    Error first;
    // ReadOnly is tried first, then Immutable; a mode that opens but whose check cannot run is
    // handled like a failed open of that mode.
    for (auto mode : {data::Database::Mode::ReadOnly, data::Database::Mode::Immutable}) {
        auto db = data::Database::open(m_path, mode);
        if (db) {
            auto check = (*db)->query(QStringLiteral("PRAGMA quick_check"));
            // A sound store opened this way answers reads, and the readonly error becomes
            // openError() for the user's message.
            if (check && check->value(0, 0).toString() == u"ok") {
                m_db = std::move(*db);
                m_problem = Problem::ReadOnly;
                m_openError = Error{-SQLITE_READONLY, QStringLiteral("attempt to write a readonly database")};
                return true;
            }
            if (!check) {
                db = std::unexpected(check.error());
            } else {
                m_openError = Error{-SQLITE_CORRUPT, check->value(0, 0).toString()};
                m_problem = Problem::Damaged;
                return false;
            }
        }
        // Only the first mode's error is kept, since it is the one reported when both modes fail
        // for other reasons.
        if (first.description.isEmpty())
            first = db.error();
        const int code = (-db.error().number) & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            m_openError = db.error();
            m_problem = Problem::Damaged;
            return false;
        }
        // A lock held by another program ends the attempt as Locked instead of falling through to
        // the next mode.
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            m_openError = db.error();
            m_problem = Problem::Locked;
            return false;
        }
    }
    // Both modes failed for reasons that are neither damage nor a lock.
    m_openError = first;
    m_problem = Problem::CannotOpen;
    return false;
}

QString SettingsStore::problemText() const
{
    const QString store = QDir::toNativeSeparators(m_path);
    const QString reason = m_openError.description;
    // None gives no text; Locked and CannotOpen add that the session runs on defaults, ReadOnly
    // adds that changes are not saved, and Damaged gives only the engine's reason.
    switch (m_problem) {
    case Problem::None:
        return {};
    case Problem::Locked:
        return QStringLiteral("The settings store %1 is in use by another program: %2").arg(store, reason) + kCrLf +
               QStringLiteral("vellZip Manager runs with its default settings, and changes are not saved.");
    case Problem::ReadOnly:
        return QStringLiteral("The settings store %1 is read-only.").arg(store) + kCrLf +
               QStringLiteral("Settings changed in this session are not saved.");
    case Problem::Damaged:
        return QStringLiteral("The settings store %1 is damaged: %2").arg(store, reason);
    case Problem::CannotOpen:
        return QStringLiteral("The settings store %1 cannot be opened: %2").arg(store, reason) + kCrLf +
               QStringLiteral("vellZip Manager runs with its default settings, and changes are not saved.");
    }
    // Reached only for a value outside the enum.
    return {};
}

Result<QString> SettingsStore::replaceDamaged()
{
    // The connection is closed first so the file and its journal files can be renamed.
    m_db.reset();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_path + QStringLiteral(".damaged-") + stamp;
    // A name already taken within the same second gets -2, then -3 and so on appended until the
    // name is free.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // On failure, error 75 with the system's reason is returned; m_db was already reset, so the
    // store stays closed.
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0)
        return fail(75, QStringLiteral("Cannot rename %1 to %2: %3")
                            .arg(m_path, aside, QString::fromLocal8Bit(std::strerror(errno))));
    // Its journal files belong to the damaged file, not to the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // Each journal file that is present follows the store to the new name with the same
        // suffix; a failed rename here is not reported.
        const QString part = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(part))
            QFile::rename(part, aside + QLatin1String(suffix));
    }
    // A fresh store is made at the old path; if even that fails, its open error is returned
    // instead of the new name.
    open();
    if (!m_db)
        return std::unexpected(m_openError);
    return aside;
}

void SettingsStore::limitWaiting(int totalMilliseconds)
{
    // A negative time lifts the bound and puts back the full busy timeout, which beforeWrite() may
    // have lowered.
    if (totalMilliseconds < 0) {
        m_waitLimit.reset();
        if (m_db)
            m_db->setBusyTimeout(m_busyTimeoutMs);
        return;
    }
    // The deadline starts now and covers all later writes together, not each one separately.
    m_waitLimit = QDeadlineTimer(totalMilliseconds);
}

QStringList SettingsStore::takeFailedWrites()
{
    return std::exchange(m_failedWrites, {});
}

int SettingsStore::nextWriteWait() const
{
    // Without a bound each write waits the full busy timeout.
    if (!m_waitLimit)
        return m_busyTimeoutMs;
    // Example: 4200 ms after limitWaiting(5000) the next write may wait 800 ms; once the deadline
    // passes the clamp gives 0, so a write tries once without waiting. A bound longer than the
    // busy timeout still never waits longer than the busy timeout.
    return static_cast<int>(std::clamp<qint64>(m_waitLimit->remainingTime(), 0, m_busyTimeoutMs));
}

void SettingsStore::beforeWrite()
{
    // Without a bound the connection keeps the timeout that setBusyTimeout() or open() last gave
    // it.
    if (m_db && m_waitLimit)
        m_db->setBusyTimeout(nextWriteWait());
}

bool SettingsStore::writeFailed(const QString& what, const Error& error)
{
    failed(error);
    // Each entry is the key\name, then the text that describe() just put into lastError().
    m_failedWrites << what + QStringLiteral(": ") + m_lastError;
    return false;
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::setBusyTimeout(int milliseconds)
{
    // Kept so that limitWaiting(-1) and nextWriteWait() can return to it; a store that is not open
    // takes it on its next open().
    m_busyTimeoutMs = milliseconds;
    if (m_db)
        m_db->setBusyTimeout(milliseconds);
}

QString SettingsStore::describe(const QString& path, const Error& error)
{
    QString what;
    // Chosen by primary code, so SQLITE_IOERR_WRITE 778 gives 778 & 0xff = 10, SQLITE_IOERR.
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
    // Const so read paths can record errors too, which is why m_lastError is mutable; it answers
    // false so callers can return it directly.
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
    // Needs an open store; every caller checks m_db first.
    auto rs = m_db->query(kKeyId, {root, normalizeKey(key)});
    if (!rs)
        return std::unexpected(rs.error());
    // 0 stands for a key that does not exist.
    return rs->RecordCount() > 0 ? rs->value(0, 0).toLongLong() : 0;
}

Result<qint64> SettingsStore::ensureKey(qint32 root, const QString& key)
{
    // Creating a key also creates its parents, as the registry does.
    const QStringList parts = normalizeKey(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // Every prefix is inserted, shortest first: A\B\C adds A, A\B and A\B\C, and an empty key adds
    // only the path "". INSERT OR IGNORE leaves keys that already exist, so they are no error.
    for (qsizetype i = parts.isEmpty() ? 0 : 1; i <= parts.size(); ++i) {
        auto ins = m_db->query(QStringLiteral("INSERT OR IGNORE INTO RegKey(Root, Path) VALUES(?1, ?2)"),
                               {root, parts.first(i).join(QLatin1Char('\\'))});
        if (!ins)
            return std::unexpected(ins.error());
    }
    // Both callers hold a transaction, so the parents and the key appear together or not at all.
    return keyId(root, key);
}

bool SettingsStore::keyExists(qint32 root, const QString& key) const
{
    if (!m_db)
        return false;
    auto id = keyId(root, key);
    // A lookup error records lastError() and answers false, the same as a missing key.
    return id ? *id != 0 : failed(id.error());
}

bool SettingsStore::createKey(qint32 root, const QString& key)
{
    if (!m_db)
        return false;
    // The immediate transaction takes the write lock, waiting for it if needed, before any key is
    // inserted.
    beforeWrite();
    auto transaction = data::Transaction::begin(*m_db, data::Transaction::Kind::Immediate);
    if (!transaction)
        return failed(transaction.error());
    auto id = ensureKey(root, key);
    if (!id)
        return failed(id.error());
    if (auto ok = transaction->commit(); !ok)
        return failed(ok.error());
    // Also true when the key already existed.
    return *id != 0;
}

bool SettingsStore::deleteKey(qint32 root, const QString& key)
{
    if (!m_db)
        return false;
    beforeWrite();
    // Only the exact normalized path is deleted; its values go with it through ON DELETE CASCADE,
    // which relies on foreign_keys=ON from prepareStore(). RETURNING tells whether a row matched.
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
    // typeof() tells text from blob, because the column keeps whatever type was bound to it.
    auto rs = m_db->query(QStringLiteral("SELECT v.Type, v.Data, typeof(v.Data) FROM RegValue v JOIN RegKey k ON k.Id = v.KeyId "
                                         "WHERE k.Root = ?1 AND k.Path = ?2 AND v.Name = ?3"),
                          {root, normalizeKey(key), name});
    if (!rs) {
        failed(rs.error());
        return std::nullopt;
    }
    if (rs->RecordCount() == 0)
        return std::nullopt;
    // Stored as text: a string of this version. As bytes: a number, or a string an earlier
    // version wrote in the code page.
    const QByteArray data = rs->value(0, 1).toByteArray();
    if (rs->value(0, 2).toString() == u"text")
        return Value{rs->value(0, 0).toInt(), {}, QString::fromUtf8(data), true};
    return Value{rs->value(0, 0).toInt(), data, {}, false};
}

bool SettingsStore::setValue(qint32 root, const QString& key, const QString& name, const Value& value)
{
    // what is the key\name shown in the failed-writes list, for example A\B\Port.
    const QString what = normalizeKey(key) + QLatin1Char('\\') + name;
    if (!m_db)
        return writeFailed(what, m_openError.description.isEmpty() ? Error{-SQLITE_CANTOPEN, QStringLiteral("not open")}
                                                                   : m_openError);
    beforeWrite();
    // Immediate: another program's write lock is met (and waited for) before anything changes.
    auto transaction = data::Transaction::begin(*m_db, data::Transaction::Kind::Immediate);
    if (!transaction)
        return writeFailed(what, transaction.error());
    auto id = ensureKey(root, key);
    if (!id)
        return writeFailed(what, id.error());
    // Upsert: an existing value with that name gets the new type and data in its own row.
    auto up = m_db->query(QStringLiteral("INSERT INTO RegValue(KeyId, Name, Type, Data) VALUES(?1, ?2, ?3, ?4) "
                                         "ON CONFLICT(KeyId, Name) DO UPDATE SET Type = excluded.Type, "
                                         "Data = excluded.Data"),
                          {*id, name, value.type,
                           value.isText ? QVariant(value.text.isNull() ? QStringLiteral("") : value.text)
                                        : QVariant(value.data.isNull() ? QByteArray("") : value.data)});
    if (!up)
        return writeFailed(what, up.error());
    // A refused COMMIT also counts as a failed write.
    if (auto ok = transaction->commit(); !ok)
        return writeFailed(what, ok.error());
    return true;
}

bool SettingsStore::deleteValue(qint32 root, const QString& key, const QString& name)
{
    if (!m_db)
        return false;
    beforeWrite();
    auto id = keyId(root, key);
    if (!id)
        return failed(id.error());
    // A missing key means there is nothing to delete: the call answers false and leaves
    // lastError() untouched.
    if (*id == 0)
        return false;
    auto rs =
        m_db->query(QStringLiteral("DELETE FROM RegValue WHERE KeyId = ?1 AND Name = ?2 RETURNING KeyId"), {*id, name});
    if (!rs)
        return failed(rs.error());
    return rs->RecordCount() > 0;
}

} // namespace vz::app
