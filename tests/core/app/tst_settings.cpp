/*
 * Tests the settings store and the registry-style layer over it: text scrambling, value types and
 * case-insensitive names, Unicode and old code-page data, damaged, locked, read-only, full and
 * commit-refusing stores, bounded waiting at shutdown, the master settings save, settings loading,
 * window positions and the recent ZIP list. init gives each test a fresh store file at the
 * environment's settings path, and cleanup closes it. The helper classes inject faults through
 * SQLite auto-extensions, which run on every connection opened while they live, or hold the
 * store's lock from a separate connection. Several tests reset m_store first, so their hooked or
 * raw connection is the only one open on the file.
 */
#include "TestEnv.h"

#include "core/app/AppState.h"
#include "core/app/RecentZips.h"
#include "core/app/Scrambler.h"
#include "core/app/Settings.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Cp1252.h"
#include "core/data/Database.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace vz::app;

namespace {

/// While it lives, every connection the process opens runs one statement first: the way to give
/// the store's own private connection a full disk or a file it may not write.
class ConnectionHook
{
public:
    // The statement lives in a static, so only one hook's text is in force at a time. Only
    // connections opened after construction run it.
    explicit ConnectionHook(const char* sql)
    {
        s_sql = sql;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&entry));
    }
    // Connections opened while the hook lived keep its effect; those opened later do not.
    ~ConnectionHook() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&entry)); }
    ConnectionHook(const ConnectionHook&) = delete;
    ConnectionHook& operator=(const ConnectionHook&) = delete;

private:
    static int entry(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        // The statement's result is ignored and SQLITE_OK is returned, so opening the connection
        // succeeds whether or not the statement took effect.
        sqlite3_exec(db, s_sql, nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }
    // A borrowed pointer: the caller's text must outlive the hook. writeRefused keeps its
    // QByteArray alive for the whole scope of the ConnectionHook.
    static inline const char* s_sql = nullptr;
};

/// While it lives, every connection the process opens refuses to commit a write: COMMIT turns
/// into ROLLBACK and fails, as on a disk that fills at the last moment.
class CommitRefused
{
public:
    CommitRefused() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&entry)); }
    ~CommitRefused() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&entry)); }
    CommitRefused(const CommitRefused&) = delete;
    CommitRefused& operator=(const CommitRefused&) = delete;

private:
    static int entry(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        // A commit hook that returns nonzero is what makes SQLite turn the COMMIT into a rollback
        // with an error.
        sqlite3_commit_hook(db, [](void*) { return 1; }, nullptr);
        return SQLITE_OK;
    }
};

/// Another program's connection to the store holding its write lock.
class WriteLock
{
public:
    // Opens its own connection. held() reports whether BEGIN EXCLUSIVE succeeded; the open's
    // result is not checked separately. lockedStore shows that another connection can still read
    // while this lock is held.
    explicit WriteLock(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock()
    {
        release();
        sqlite3_close(m_db);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return m_held; }
    /// Takes the file for itself, so that no other connection even reads it.
    bool exclusive()
    {
        release();
        // Exclusive locking mode keeps the locks once the connection has taken them. The CREATE
        // TABLE and COMMIT force one real write so the lock is taken, and the last BEGIN EXCLUSIVE
        // leaves a transaction open for release() to roll back.
        m_held = sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                    "CREATE TABLE IF NOT EXISTS Held(x); COMMIT; BEGIN EXCLUSIVE;",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
        return m_held;
    }
    void release()
    {
        // std::exchange makes release idempotent: after an explicit release, a second call and the
        // destructor send no ROLLBACK.
        if (std::exchange(m_held, false))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // With its journal files: a store read through a read-only file leaves them behind.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(m_env.settingsPath() + suffix);
        // Every test starts from an empty store; init fails the test when the store cannot be
        // opened.
        m_store = std::make_unique<SettingsStore>(m_env.settingsPath());
        QVERIFY2(m_store->isOpen(), qPrintable(m_store->lastError()));
    }
    void cleanup() { m_store.reset(); }

    void scramble_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("scrambled");
        // The empty row checks that empty text maps to empty text in both directions.
        QTest::newRow("empty") << QString() << QString();
        // Position 1 uses the key's second character 'o' (111): 'A' 65 -> 176.
        QTest::newRow("first uses second key char") << "A" << QString(QChar(176));
        // Position 12 uses the key's first character 't' (116), 13 the second again.
        QTest::newRow("twelfth and thirteenth")
            << QString(13, QChar('\0'))
            << vz::cp1252::decode(QByteArray("or Bluelinetor", 14).mid(0, 13));
    }
    void scramble()
    {
        QFETCH(QString, plain);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleText(plain), scrambled);
        // Each row is checked both ways, so scrambling and unscrambling must be exact inverses.
        QCOMPARE(UnscrambleText(scrambled), plain);
    }

    void everyByteSurvivesTheStore()
    {
        // All 256 byte values are decoded through the code page, scrambled, stored, and read back
        // through a new manager under another case of the name. After unscrambling and re-encoding
        // they must equal the original bytes, so no byte is lost between scrambling and storage.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = vz::cp1252::decode(all);
        vellRegMgr reg(*m_store);
        QVERIFY(reg.SetValue("affinity", SettingsStore::RegSz, ScrambleText(text)));
        const QString back = UnscrambleText(vellRegMgr(*m_store).GetText("AFFINITY"));
        QCOMPARE(vz::cp1252::encode(back), all);
    }

    void registrySemantics()
    {
        vellRegMgr reg(*m_store);
        // A fresh store has no key; the first successful SetValue creates it.
        QVERIFY(!reg.keyExists());
        QVERIFY(!reg.GetValue("Missing").isValid());
        QVERIFY(reg.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("proxy.local")));
        QVERIFY(reg.keyExists());
        // An empty text never overwrites.
        QVERIFY(!reg.SetValue("Proxy", SettingsStore::RegSz, QString()));
        // The lookup with "proxy" also shows that names match whatever their case, and that the
        // refused empty text left the old value in place.
        QCOMPARE(reg.GetValue("proxy").toString(), QStringLiteral("proxy.local"));
        // Type 4 takes integers and Booleans (true is -1), nothing else.
        QVERIFY(reg.SetValue("IEOptions", SettingsStore::RegDword, true));
        QCOMPARE(reg.GetValue("IEOptions").toInt(), -1);
        QVERIFY(reg.SetValue("Left", SettingsStore::RegDword, 1234));
        // A Dword value reads back as an int, not as text.
        QCOMPARE(reg.GetValue("left").metaType().id(), QMetaType::Int);
        QVERIFY(!reg.SetValue("Left", SettingsStore::RegDword, QStringLiteral("99")));
        QVERIFY(!reg.SetValue("Left", SettingsStore::RegDword, 2.5));
        // An unknown type such as 3 is refused too. The refused writes above leave 1234 untouched.
        QVERIFY(!reg.SetValue("Other", 3, QStringLiteral("x")));
        QCOMPARE(reg.GetValue("Left").toInt(), 1234);
        // DeleteValue removes the value named by ValueName, whatever its case.
        reg.setValueName("PROXY");
        QVERIFY(reg.DeleteValue());
        QVERIFY(!reg.GetValue("Proxy").isValid());
    }

    // Texts outside the code page survive the store and a new start; so does every byte of a
    // scrambled text.
    void unicodeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Japanese path") << QStringLiteral("/srv/データ/home/Data/vellZipMaster.db");
        QTest::newRow("Cyrillic path") << QStringLiteral("/home/Пользователь/данные/ZipCodeRegister.db");
        QTest::newRow("beyond the basic plane") << QStringLiteral("/tmp/\U0001F600/a.db");
        QTest::newRow("code page text") << QStringLiteral("C:/Caf\u00e9/\u20ac.db");
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        QTest::newRow("every byte scrambled") << ScrambleText(vz::cp1252::decode(all));
    }
    void unicodeTexts()
    {
        QFETCH(QString, text);
        QVERIFY(vellRegMgr(*m_store).SetValue("ZipWork", SettingsStore::RegSz, text));
        // Replacing the store closes the connection and reopens the file, so the value is read
        // from disk, not from memory.
        m_store = std::make_unique<SettingsStore>(m_env.settingsPath());
        QCOMPARE(vellRegMgr(*m_store).GetText("zipwork"), text);
    }

    // Strings an earlier version stored as code page bytes still read.
    void earlierStoreStillReads()
    {
        QVERIFY(vellRegMgr(*m_store).SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("x")));
        QVERIFY(vellRegMgr(*m_store).SetValue("Report1", SettingsStore::RegSz, QStringLiteral("x")));
        // Closing the store first lets the raw connection below rewrite the values.
        m_store.reset();
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_env.settingsPath()).constData(), &db), SQLITE_OK);
        // Replaces the stored data with raw blob bytes, the form an earlier version wrote; reads
        // must still turn them into text.
        QCOMPARE(sqlite3_exec(db,
                              "UPDATE RegValue SET Data = X'436166E9208081FF' WHERE Name = 'Proxy';"
                              "UPDATE RegValue SET Data = X'B0EA' WHERE Name = 'Report1';",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        m_store = std::make_unique<SettingsStore>(m_env.settingsPath());
        vellRegMgr reg(*m_store);
        QCOMPARE(reg.GetText("Proxy"), vz::cp1252::decode(QByteArray("Caf\xe9 \x80\x81\xff")));
        // The blob read as code-page text unscrambles to "Ax", so old scrambled values keep
        // working.
        QCOMPARE(UnscrambleText(reg.GetText("Report1")), QStringLiteral("Ax"));
    }

    // A store that cannot be used says so by name, once, with what is wrong; nothing else.
    void storeProblems_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        // Texts are compared with startsWith, so the truncated row checks only up to the colon and
        // the rest of the engine's message may vary.
        const QString store = m_env.settingsPath();
        QTest::newRow("garbage") << "garbage" << int(SettingsStore::Problem::Damaged)
                                 << "The settings store " + store + " is damaged: file is not a database" << false;
        QTest::newRow("truncated") << "truncated" << int(SettingsStore::Problem::Damaged)
                                   << "The settings store " + store + " is damaged: " << false;
        QTest::newRow("locked exclusively")
            << "locked" << int(SettingsStore::Problem::Locked)
            << "The settings store " + store + " is in use by another program: database is locked\r\n"
                                               "vellZip Manager runs with its default settings" << false;
        // In both read-only rows reads is true: the old value must still read; only writing fails.
        QTest::newRow("read-only file") << "read-only" << int(SettingsStore::Problem::ReadOnly)
                                        << "The settings store " + store + " is read-only.\r\n" << true;
        QTest::newRow("read-only folder, no -shm") << "read-only folder" << int(SettingsStore::Problem::ReadOnly)
                                                   << "The settings store " + store + " is read-only.\r\n" << true;
    }
    void storeProblems()
    {
        QFETCH(QString, how);
        QFETCH(int, problem);
        QFETCH(QString, text);
        QFETCH(bool, reads);
        // Root ignores folder permissions, so the folder could not be made unwritable.
        if (how == u"read-only folder" && geteuid() == 0)
            QSKIP("root writes into any folder; the read-only file row covers the read-only open");
        {
            vellRegMgr reg(*m_store);
            QVERIFY(reg.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("old.local")));
            // Enough values for a store of several pages, so that cutting it loses some.
            for (int i = 0; i < 200; ++i)
                reg.SetValue(QStringLiteral("v%1").arg(i), SettingsStore::RegSz, QString(100, QLatin1Char('x')));
        }
        m_store.reset(); // the last connection folds the WAL into the file
        const QString path = m_env.settingsPath();
        const QString folder = QFileInfo(path).absolutePath();
        WriteLock* lock = nullptr;
        // Runs on every exit, early QVERIFY returns included. It is declared before the store
        // under test, so it runs after that store closes: the lock is dropped, the flag cleared,
        // and the folder is given owner read, write and execute again.
        const auto undo = qScopeGuard([&] {
            delete lock;
            SettingsStore::setTreatAsReadOnlyForTesting(false);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        if (how == u"garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(8192, 'g'));
        } else if (how == u"truncated") {
            QFile f(path);
            QVERIFY(f.size() > 16384);
            QVERIFY(f.resize(f.size() / 2));
        } else if (how == u"locked") {
            lock = new WriteLock(path);
            sqlite3* other = nullptr;
            Q_UNUSED(other);
            QVERIFY(lock->exclusive());
        } else if (how == u"read-only") {
            // Read-only is simulated through a static flag, which the guard clears.
            SettingsStore::setTreatAsReadOnlyForTesting(true);
        } else {
            // The file and its folder are both made read-only, so no -shm file can be created
            // beside the store.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        // Bytes taken before the open, compared at the end to show that neither the open nor the
        // failed write touched the file. An unreadable file gives an empty array.
        const QByteArray before = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        SettingsStore store(path);
        // A short busy timeout makes the locked row fail after about 100 ms instead of the default
        // wait.
        store.setBusyTimeout(100);
        QCOMPARE(int(store.problem()), problem);
        QVERIFY2(store.problemText().startsWith(text), qPrintable(store.problemText()));
        vellRegMgr reg(store);
        // A damaged or locked store reads as empty; a read-only one still gives the old value.
        QCOMPARE(reg.GetText("Proxy"), reads ? QStringLiteral("old.local") : QString());
        QVERIFY(!reg.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("new.local")));
        // The one refused write is recorded exactly once.
        QCOMPARE(store.takeFailedWrites().size(), 1);
        // The file is left as it was: a damaged store is replaced only when the user agrees.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void damagedStoreIsSetAside()
    {
        m_store.reset();
        const QString path = m_env.settingsPath();
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray garbage(5000, 'g');
        f.write(garbage);
        f.close();
        SettingsStore store(path);
        QCOMPARE(int(store.problem()), int(SettingsStore::Problem::Damaged));
        // replaceDamaged renames the bad file to the store path plus ".damaged-", eight digits, a
        // dash and six digits, then starts a fresh store in its place. The regular expression
        // checks exactly that name.
        auto aside = store.replaceDamaged();
        QVERIFY2(aside, qPrintable(aside ? QString() : aside.error().description));
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(path) + "\\.damaged-\\d{8}-\\d{6}$")
                     .match(*aside)
                     .hasMatch(),
                 qPrintable(*aside));
        QFile kept(*aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
        // After the replacement the store reports no problem and accepts writes at once.
        QCOMPARE(int(store.problem()), int(SettingsStore::Problem::None));
        QVERIFY(vellRegMgr(store).SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("fresh")));
        QCOMPARE(vellRegMgr(store).GetText("Proxy"), QStringLiteral("fresh"));
        // Removes the set-aside copy so it is not left in the test folder.
        QFile::remove(*aside);
    }

    // A refused COMMIT fails the write and stores nothing, however many writes try.
    void refusedCommitStoresNothing()
    {
        // Committed before the hook exists, so there is a known value to survive the refused
        // writes.
        QVERIFY(vellRegMgr(*m_store).SetValue("LastZip", SettingsStore::RegSz, QStringLiteral("89501")));
        m_store.reset();
        {
            // Only connections opened inside this scope refuse to commit; the store opened after
            // it reads normally.
            CommitRefused refuse;
            SettingsStore store(m_env.settingsPath());
            QVERIFY2(store.isOpen(), qPrintable(store.lastError()));
            vellRegMgr reg(store);
            int succeeded = 0;
            for (int i = 0; i < 50; ++i)
                succeeded += reg.SetValue(QStringLiteral("n%1").arg(i), SettingsStore::RegSz, QStringLiteral("v"));
            QCOMPARE(succeeded, 0);
            QVERIFY(!reg.SetValue("LastZip", SettingsStore::RegSz, QStringLiteral("89502")));
            // 51 is the 50 new names plus the LastZip overwrite, one entry for each failed write.
            QCOMPARE(store.takeFailedWrites().size(), 51);
        }
        SettingsStore after(m_env.settingsPath());
        vellRegMgr reg(after);
        QCOMPARE(reg.GetText("LastZip"), QStringLiteral("89501"));
        QVERIFY(!reg.GetValue("n0").isValid());
    }

    // Shutdown's saves wait for another program's lock a bounded time in all, and say which
    // values could not be saved.
    void boundedWaitAtShutdown()
    {
        WriteLock lock(m_env.settingsPath());
        QVERIFY(lock.held());
        m_store->setBusyTimeout(2000);
        // With no limit, the next write may wait the full busy timeout.
        QCOMPARE(m_store->nextWriteWait(), 2000);
        // Caps the total waiting left for all following writes; passing -1 below removes the cap
        // and restores the busy timeout.
        m_store->limitWaiting(300);
        QVERIFY(m_store->nextWriteWait() <= 300);
        for (const char* name : {"Left", "Top", "Width", "Height", "LastZip"})
            QVERIFY(!vellRegMgr(*m_store).SetValue(name, SettingsStore::RegDword, 1));
        // The first failed write spent the whole bound waiting; the others only try once,
        // instead of each waiting its own busy timeout.
        QCOMPARE(m_store->nextWriteWait(), 0);
        m_store->limitWaiting(-1);
        QCOMPARE(m_store->nextWriteWait(), 2000);
        const QStringList failed = m_store->takeFailedWrites();
        QCOMPARE(failed.size(), 5);
        // Each entry names the full key path and value name, followed by the store's problem text.
        QVERIFY2(failed[0].startsWith("Software\\vell Software\\vellVedIruzado\\Left: The settings store " +
                                      m_env.settingsPath() + " is in use by another program"),
                 qPrintable(failed[0]));
        // takeFailedWrites empties the list, so a second call returns nothing.
        QVERIFY(m_store->takeFailedWrites().isEmpty());
    }

    void unreadableStoreReadsEmpty()
    {
        // A text file in a temporary folder stands in for an unopenable store. Reads give nothing
        // and writes return false.
        QTemporaryDir dir;
        QFile f(dir.path() + "/locked");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no database");
        f.close();
        SettingsStore broken(dir.path() + "/locked");
        vellRegMgr reg(broken);
        QVERIFY(!reg.GetValue("ZipWork").isValid());
        QVERIFY(!reg.SetValue("ZipWork", SettingsStore::RegSz, QStringLiteral("x")));
    }

    // A second instance on the same store: while it holds the write lock, this one still opens
    // and reads, a write fails with a clear text after the busy timeout, and the old value stays.
    void lockedStore()
    {
        vellRegMgr reg(*m_store);
        QVERIFY(reg.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("old.local")));
        WriteLock lock(m_env.settingsPath());
        QVERIFY(lock.held());

        SettingsStore second(m_env.settingsPath());
        QVERIFY2(second.isOpen(), qPrintable(second.lastError()));
        QCOMPARE(vellRegMgr(second).GetText("Proxy"), QStringLiteral("old.local"));

        // 50 ms keeps the expected lock failure fast.
        m_store->setBusyTimeout(50);
        vellRegMgr writer(*m_store);
        QVERIFY(!writer.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("new.local")));
        QVERIFY2(writer.LastErrMsg().startsWith("The settings store " + m_env.settingsPath() +
                                                " is in use by another program: database is locked"),
                 qPrintable(writer.LastErrMsg()));
        // Creating a key fails under the lock as well, not only setting a value.
        QVERIFY(!m_store->createKey(HKEY_LOCAL_MACHINE_ROOT, "Software\\Other"));
        QCOMPARE(vellRegMgr(*m_store).GetText("Proxy"), QStringLiteral("old.local"));

        // Once the lock is gone, the same writer succeeds and the second instance sees the new
        // value at once.
        lock.release();
        QVERIFY(writer.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("new.local")));
        QCOMPARE(vellRegMgr(second).GetText("Proxy"), QStringLiteral("new.local"));
    }

    // A lock held for less than the busy timeout only delays the write.
    void briefLockIsWaitedFor()
    {
        std::atomic<bool> locked = false;
        // The thread takes the lock, holds it for about 300 ms, and the WriteLock destructor
        // releases it when the thread ends.
        std::thread other([this, &locked] {
            WriteLock lock(m_env.settingsPath());
            locked = lock.held();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        // Joins the thread on every exit, early returns from failed checks included.
        const auto join = qScopeGuard([&other] { other.join(); });
        // The write starts only once the lock is surely held, so it has to wait for the release.
        QTRY_VERIFY_WITH_TIMEOUT(locked, 5000);
        m_store->setBusyTimeout(5000);
        QVERIFY2(vellRegMgr(*m_store).SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("later.local")),
                 qPrintable(m_store->lastError()));
        QCOMPARE(vellRegMgr(*m_store).GetText("Proxy"), QStringLiteral("later.local"));
    }

    // A full disk or a store it may not write fails the write with a clear text and keeps the old value.
    void writeRefused_data()
    {
        QTest::addColumn<QByteArray>("hook");
        QTest::addColumn<QString>("message");
        // No page beyond the store's present size.
        QTest::newRow("disk full") << QByteArray("PRAGMA max_page_count = 1")
                                   << "The disk holding the settings store " + m_env.settingsPath() + " is full: ";
        // What a read-only file gives, for a test run as root, who may write any file.
        QTest::newRow("read-only") << QByteArray("PRAGMA query_only = 1")
                                   << "The settings store " + m_env.settingsPath() + " is read-only: ";
    }
    void writeRefused()
    {
        QFETCH(QByteArray, hook);
        QFETCH(QString, message);
        QVERIFY(vellRegMgr(*m_store).SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("old.local")));
        m_store.reset();
        {
            ConnectionHook refuse(hook.constData());
            SettingsStore store(m_env.settingsPath());
            QVERIFY2(store.isOpen(), qPrintable(store.lastError()));
            vellRegMgr reg(store);
            // A 100000-character value needs more pages than max_page_count allows. Under
            // query_only every write is refused.
            QVERIFY(!reg.SetValue("Proxy", SettingsStore::RegSz, QString(100000, QLatin1Char('x'))));
            QVERIFY2(store.lastError().startsWith(message), qPrintable(store.lastError()));
            // After the failure the same store still reads the old value; the fresh store below
            // confirms nothing was committed.
            QCOMPARE(reg.GetText("Proxy"), QStringLiteral("old.local"));
        }
        SettingsStore after(m_env.settingsPath());
        QCOMPARE(vellRegMgr(after).GetText("Proxy"), QStringLiteral("old.local"));
    }

    // A store file the user may not write still reads; writes fail cleanly.
    void readOnlyFile()
    {
        if (geteuid() == 0)
            QSKIP("root writes any file; writeRefused(read-only) covers the engine's refusal");
        QVERIFY(vellRegMgr(*m_store).SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("old.local")));
        m_store.reset();
        QFile file(m_env.settingsPath());
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
        // Gives the owner write permission back on every exit from the test.
        const auto restore =
            qScopeGuard([&file] { file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        SettingsStore store(m_env.settingsPath());
        vellRegMgr reg(store);
        QCOMPARE(reg.GetText("Proxy"), QStringLiteral("old.local"));
        QVERIFY(!reg.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("new.local")));
        QVERIFY2(store.lastError().startsWith("The settings store " + m_env.settingsPath() + " is read-only: "),
                 qPrintable(store.lastError()));
        QCOMPARE(reg.GetText("Proxy"), QStringLiteral("old.local"));
    }

    // The master settings save is one transaction: a refused COMMIT is reported and rolled back.
    void masterSettingsSave()
    {
        auto db = TestEnv::databaseFromSql(m_env.tempPath() + "master.db", TestEnv::fixture("master-small.sql"));
        QVERIFY(db);
        vz::data::Database& master = **db;
        // Returns "CoZipDefault/CoWarning" when the table has exactly one row, otherwise "rows: N"
        // (-1 when the query fails), so a wrong row count shows in the failure text.
        auto row = [&master] {
            auto rs = master.query("Select CoZipDefault, CoWarning from Master");
            return rs && rs->RecordCount() == 1 ? rs->value(0, 0).toString() + "/" + rs->value(0, 1).toString()
                                                : QStringLiteral("rows: %1").arg(rs ? rs->RecordCount() : -1);
        };
        QVERIFY(saveMasterSettings(master, "None", false));
        QCOMPARE(row(), QStringLiteral("None/false"));
        // A blank action keeps the stored one.
        QVERIFY(saveMasterSettings(master, "  ", true));
        QCOMPARE(row(), QStringLiteral("None/true"));
        // An empty table gets its row.
        QVERIFY(master.exec("Delete * From Master"));
        QVERIFY(saveMasterSettings(master, "details.htm", false));
        QCOMPARE(row(), QStringLiteral("details.htm/false"));

        // Another program reading the file keeps COMMIT from getting it.
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(master.path()).constData(), &reader), SQLITE_OK);
        const auto closeReader = qScopeGuard([reader] { sqlite3_close(reader); });
        // The open read transaction holds a shared lock on the file until its COMMIT.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Master;", nullptr, nullptr, nullptr), SQLITE_OK);
        // A timeout of 0 makes the blocked COMMIT fail at once instead of waiting.
        master.setBusyTimeout(0);
        auto saved = saveMasterSettings(master, "None", true);
        QVERIFY(!saved);
        // The error number carries the SQLite code negated.
        QCOMPARE(saved.error().number, -SQLITE_BUSY);
        // The failed save must not leave a transaction open on the connection.
        QVERIFY(!master.inTransaction());
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        // After the reader lets go, the earlier row is unchanged: the rolled-back save wrote
        // nothing.
        QCOMPARE(row(), QStringLiteral("details.htm/false"));
    }

    void loadSettings()
    {
        vellRegMgr reg(*m_store);
        reg.SetValue("Threshold", SettingsStore::RegSz, ScrambleText("s3cret"));
        // " 8080.4 tcp" loads as 8080: the leading space, the fraction and the trailing text are
        // all dropped.
        reg.SetValue("ProxyPort", SettingsStore::RegSz, QStringLiteral(" 8080.4 tcp"));
        reg.SetValue("Report1", SettingsStore::RegSz, ScrambleText("pw"));
        QDir().mkpath(m_env.home() + "Reports");
        QFile left(m_env.home() + "Reports/vellA1.tmp");
        QVERIFY(left.open(QIODevice::WriteOnly));
        // LoadSettings must delete this leftover temporary report.
        left.close();

        AppState state;
        LoadSettings(state, *m_store, m_env.home());
        QCOMPARE(state.AppPassword, QStringLiteral("s3cret"));
        QVERIFY(state.passwordSet());
        QCOMPARE(state.ProxyPortNumber, 8080);
        QCOMPARE(state.ProxyPassword, QStringLiteral("pw"));
        QVERIFY(state.UseIEProxySettings); // "IEOptions" missing
        QCOMPARE(state.NetTimeoutSeconds, 30);
        QVERIFY(!QFile::exists(m_env.home() + "Reports/vellA1.tmp"));

        // A stored -1 (true) turns UseIEProxySettings off.
        reg.SetValue("IEOptions", SettingsStore::RegDword, -1);
        LoadSettings(state, *m_store, m_env.home());
        QVERIFY(!state.UseIEProxySettings);

        // The sentinel value counts as no password.
        state.AppPassword = kNoPasswordSentinel;
        QVERIFY(!state.passwordSet());
    }

    void windowPositionKeys()
    {
        // Both parts are trimmed; a blank second part leaves only the form name after the settings
        // key, otherwise the two are joined with a backslash.
        QCOMPARE(windowPositionKey(" frmMain ", "  "), kSettingsKey + "frmMain");
        QCOMPARE(windowPositionKey("frmDatabase", " ZipPro "), kSettingsKey + "frmDatabase\\ZipPro");
        // Written with the last argument false, this position reads back without a width; the true
        // one below keeps its height.
        writeWindowPosition(*m_store, "dlgDistance", "", 100, 200, 3000, 4000, false);
        writeWindowPosition(*m_store, "frmDatabase", "A", 1, 2, 3, 4, true);
        const StoredPosition fixed = readWindowPosition(*m_store, "dlgDistance", "");
        QCOMPARE(fixed.left.value_or(-1), 100);
        QVERIFY(!fixed.width.has_value());
        QCOMPARE(readWindowPosition(*m_store, "frmDatabase", "A").height.value_or(-1), 4);
        // Positions are kept per second part: "B" finds nothing stored under "A".
        QVERIFY(!readWindowPosition(*m_store, "frmDatabase", "B").left.has_value());
    }

    void recentZips_data()
    {
        QTest::addColumn<QStringList>("filed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one into empty") << QStringList{"89501"} << QStringList{"89501"};
        // Six ZIPs in five slots: the oldest, "1", drops out and the newest shows first.
        QTest::newRow("five more keep five newest")
            << QStringList{"1", "2", "3", "4", "5", "6"} << QStringList{"6", "5", "4", "3", "2"};
        // The third entry trades places with the first; the second stays.
        QTest::newRow("third swaps with first") << QStringList{"1", "2", "3", "1"} << QStringList{"1", "2", "3"};
        // An empty ZIP shows nothing, and the separator stays hidden.
        QTest::newRow("empty into empty matches hidden entry") << QStringList{""} << QStringList{};
    }
    void recentZips()
    {
        QFETCH(QStringList, filed);
        QFETCH(QStringList, shown);
        AppState state;
        RecentZips list;
        for (const QString& z : filed)
            list.AddRecentZip(state, z);
        QStringList visible;
        for (int i = 0; i < RecentZips::kCount; ++i) {
            if (list.entry(i).visible)
                visible << list.entry(i).caption;
        }
        QCOMPARE(visible, shown);
        // The separator shows exactly when at least one entry shows.
        QCOMPARE(list.separatorVisible(), !shown.isEmpty());
        // Each added ZIP becomes the current one, so the last one filed wins.
        if (!filed.isEmpty())
            QCOMPARE(state.CurrentZip, filed.last());
    }

    void recentZipsRoundTrip()
    {
        AppState state;
        RecentZips saved;
        // Added as 3, 2, 1, so the list reads 1, 2, 3 newest first.
        for (const char* z : {"3", "2", "1"})
            saved.AddRecentZip(state, z);
        saved.SaveRecentZips(state, *m_store);
        vellRegMgr reg(*m_store);
        // Three entries write "fixed" but no "slack" value.
        QVERIFY(reg.GetValue("fixed").isValid());
        QVERIFY(!reg.GetValue("slack").isValid());

        AppState next;
        RecentZips loaded;
        loaded.LoadRecentZips(next, *m_store);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(loaded.entry(i).caption, saved.entry(i).caption);
        QVERIFY(!loaded.entry(3).visible);
    }

    void lastZipLosesToStoredEntries()
    {
        vellRegMgr reg(*m_store);
        // A stored LastZip loses to the stored entries: the first entry becomes the current ZIP.
        // The empty scrambled "fixed" leaves the third slot hidden.
        reg.SetValue("LastZip", SettingsStore::RegSz, QStringLiteral("89501"));
        reg.SetValue("affinity", SettingsStore::RegSz, ScrambleText("89502"));
        reg.SetValue("central", SettingsStore::RegSz, ScrambleText("89503"));
        reg.SetValue("fixed", SettingsStore::RegSz, ScrambleText(""));
        AppState state;
        RecentZips list;
        list.LoadRecentZips(state, *m_store);
        QCOMPARE(state.CurrentZip, QStringLiteral("89502"));
        QCOMPARE(list.entry(0).caption, QStringLiteral("89502"));
        QCOMPARE(list.entry(1).caption, QStringLiteral("89503"));
        QVERIFY(!list.entry(2).visible);
    }

    void startMessageText()
    {
        // The first flag picks the demo text checked here; the other call's text must end with two
        // CRLF pairs.
        const QString demo = vz::app::startMessageText(true, false);
        QVERIFY(demo.startsWith("The zevaZiri ZipCode Census database is not installed"));
        QVERIFY(!demo.contains("MapPoint"));
        QVERIFY(vz::app::startMessageText(false, true).endsWith("software vendor.\r\n\r\n"));
    }

private:
    // m_env supplies the settings path, home and temporary folders. m_store is rebuilt by init and
    // closed by cleanup, and tests may replace or reset it in between.
    TestEnv m_env;
    std::unique_ptr<SettingsStore> m_store;
};

// GUI-less main: the tests run on a QCoreApplication.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
