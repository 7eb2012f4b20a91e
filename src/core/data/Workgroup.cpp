#include "core/data/Workgroup.h"

#include "core/data/Database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>

namespace vz::data::workgroup {
namespace {

Error workgroupMissing()
{
    return Error{-SQLITE_CANTOPEN,
                 QStringLiteral("The workgroup information file is missing or opened exclusively by another user.")};
}

Error badAccount()
{
    return Error{-SQLITE_AUTH, QStringLiteral("Not a valid account name or password.")};
}

// PBKDF2-HMAC-SHA256 through libcrypto: the same key as any other implementation, about ten times
// faster than Qt's own loop, which start-up pays for two logins.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    const bool derived =
        PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) == 1;
    // libcrypto keeps per-thread state that it frees only when the thread ends; a job's worker
    // may outlive the program's own cleanup, so the state goes now.
    OPENSSL_thread_stop();
    if (!derived)
        return {}; // no key matches a stored hash: the login fails as for a wrong password
    return key;
}

// The derivation is slow on purpose (~40 ms), and every job opens its own connection through a
// login. The same password, salt and count always give the same key, so it is derived once per
// process; the file is still read and its hash compared at every login.
QByteArray deriveOnce(const QString& password, const QByteArray& salt, int iterations)
{
    static QMutex mutex;
    static QHash<QByteArray, QByteArray> derived;
    const QByteArray key = QCryptographicHash::hash(
        password.toUtf8() + '\0' + salt + '\0' + QByteArray::number(iterations), QCryptographicHash::Sha256);
    QMutexLocker lock(&mutex);
    if (auto it = derived.constFind(key); it != derived.cend())
        return *it;
    lock.unlock();
    QByteArray value = derive(password, salt, iterations);
    lock.relock();
    if (derived.size() >= 16)
        derived.clear();
    derived.insert(key, value);
    return value;
}

} // namespace

Status login(const QString& workgroupPath, const QString& user, const QString& password)
{
    if (!QFileInfo(workgroupPath).isFile())
        return std::unexpected(workgroupMissing());
    auto db = Database::open(workgroupPath, Database::Mode::ReadOnly);
    if (!db)
        return std::unexpected(workgroupMissing());
    auto rs = (*db)->query(QStringLiteral("SELECT Salt, Hash, Iterations FROM Accounts WHERE UserName = ?1"), {user});
    if (!rs)
        return std::unexpected(workgroupMissing());
    if (rs->RecordCount() == 0)
        return std::unexpected(badAccount());
    const QByteArray salt = rs->value(0, 0).toByteArray();
    const QByteArray hash = rs->value(0, 1).toByteArray();
    const int iterations = rs->value(0, 2).toInt();
    if (iterations <= 0 || deriveOnce(password, salt, iterations) != hash)
        return std::unexpected(badAccount());
    return {};
}

Status create(const QString& workgroupPath, const QString& user, const QString& password)
{
    QFile::remove(workgroupPath);
    auto db = Database::create(workgroupPath);
    if (!db)
        return std::unexpected(db.error());
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    if (auto ok = (*db)->exec(QStringLiteral("CREATE TABLE Accounts(UserName TEXT PRIMARY KEY COLLATE NOCASE, "
                                             "Salt BLOB NOT NULL, Hash BLOB NOT NULL, Iterations INTEGER NOT NULL)"));
        !ok)
        return ok;
    auto ins = (*db)->query(QStringLiteral("INSERT INTO Accounts VALUES(?1, ?2, ?3, ?4)"),
                            {user, salt, derive(password, salt, kIterations), kIterations});
    if (!ins)
        return std::unexpected(ins.error());
    return {};
}

} // namespace vz::data::workgroup
