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
    explicit ConnectionHook(const char* sql)
    {
        s_sql = sql;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&entry));
    }
    ~ConnectionHook() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&entry)); }
    ConnectionHook(const ConnectionHook&) = delete;
    ConnectionHook& operator=(const ConnectionHook&) = delete;

private:
    static int entry(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        sqlite3_exec(db, s_sql, nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }
    static inline const char* s_sql = nullptr;
};

/// Another program's connection to the store holding its write lock.
class WriteLock
{
public:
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
    void release()
    {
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
        m_store = std::make_unique<SettingsStore>(m_env.settingsPath());
        QVERIFY2(m_store->isOpen(), qPrintable(m_store->lastError()));
    }
    void cleanup() { m_store.reset(); }

    void scramble_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("scrambled");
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
        QCOMPARE(UnscrambleText(scrambled), plain);
    }

    void everyByteSurvivesTheStore()
    {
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
        QVERIFY(!reg.keyExists());
        QVERIFY(!reg.GetValue("Missing").isValid());
        QVERIFY(reg.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("proxy.local")));
        QVERIFY(reg.keyExists());
        // An empty text never overwrites.
        QVERIFY(!reg.SetValue("Proxy", SettingsStore::RegSz, QString()));
        QCOMPARE(reg.GetValue("proxy").toString(), QStringLiteral("proxy.local"));
        // Type 4 takes integers and Booleans (true is -1), nothing else.
        QVERIFY(reg.SetValue("IEOptions", SettingsStore::RegDword, true));
        QCOMPARE(reg.GetValue("IEOptions").toInt(), -1);
        QVERIFY(reg.SetValue("Left", SettingsStore::RegDword, 1234));
        QCOMPARE(reg.GetValue("left").metaType().id(), QMetaType::Int);
        QVERIFY(!reg.SetValue("Left", SettingsStore::RegDword, QStringLiteral("99")));
        QVERIFY(!reg.SetValue("Left", SettingsStore::RegDword, 2.5));
        QVERIFY(!reg.SetValue("Other", 3, QStringLiteral("x")));
        QCOMPARE(reg.GetValue("Left").toInt(), 1234);
        // DeleteValue removes the value named by ValueName, whatever its case.
        reg.setValueName("PROXY");
        QVERIFY(reg.DeleteValue());
        QVERIFY(!reg.GetValue("Proxy").isValid());
    }

    void unreadableStoreReadsEmpty()
    {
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

        m_store->setBusyTimeout(50);
        vellRegMgr writer(*m_store);
        QVERIFY(!writer.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("new.local")));
        QVERIFY2(writer.LastErrMsg().startsWith("The settings store " + m_env.settingsPath() +
                                                " is in use by another program: database is locked"),
                 qPrintable(writer.LastErrMsg()));
        QVERIFY(!m_store->createKey(HKEY_LOCAL_MACHINE_ROOT, "Software\\Other"));
        QCOMPARE(vellRegMgr(*m_store).GetText("Proxy"), QStringLiteral("old.local"));

        lock.release();
        QVERIFY(writer.SetValue("Proxy", SettingsStore::RegSz, QStringLiteral("new.local")));
        QCOMPARE(vellRegMgr(second).GetText("Proxy"), QStringLiteral("new.local"));
    }

    // A lock held for less than the busy timeout only delays the write.
    void briefLockIsWaitedFor()
    {
        std::atomic<bool> locked = false;
        std::thread other([this, &locked] {
            WriteLock lock(m_env.settingsPath());
            locked = lock.held();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        const auto join = qScopeGuard([&other] { other.join(); });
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
            QVERIFY(!reg.SetValue("Proxy", SettingsStore::RegSz, QString(100000, QLatin1Char('x'))));
            QVERIFY2(store.lastError().startsWith(message), qPrintable(store.lastError()));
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
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Master;", nullptr, nullptr, nullptr), SQLITE_OK);
        master.setBusyTimeout(0);
        auto saved = saveMasterSettings(master, "None", true);
        QVERIFY(!saved);
        QCOMPARE(saved.error().number, -SQLITE_BUSY);
        QVERIFY(!master.inTransaction());
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        QCOMPARE(row(), QStringLiteral("details.htm/false"));
    }

    void loadSettings()
    {
        vellRegMgr reg(*m_store);
        reg.SetValue("Threshold", SettingsStore::RegSz, ScrambleText("s3cret"));
        reg.SetValue("ProxyPort", SettingsStore::RegSz, QStringLiteral(" 8080.4 tcp"));
        reg.SetValue("Report1", SettingsStore::RegSz, ScrambleText("pw"));
        QDir().mkpath(m_env.home() + "Reports");
        QFile left(m_env.home() + "Reports/vellA1.tmp");
        QVERIFY(left.open(QIODevice::WriteOnly));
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

        reg.SetValue("IEOptions", SettingsStore::RegDword, -1);
        LoadSettings(state, *m_store, m_env.home());
        QVERIFY(!state.UseIEProxySettings);

        state.AppPassword = kNoPasswordSentinel;
        QVERIFY(!state.passwordSet());
    }

    void windowPositionKeys()
    {
        QCOMPARE(windowPositionKey(" frmMain ", "  "), kSettingsKey + "frmMain");
        QCOMPARE(windowPositionKey("frmDatabase", " ZipPro "), kSettingsKey + "frmDatabase\\ZipPro");
        writeWindowPosition(*m_store, "dlgDistance", "", 100, 200, 3000, 4000, false);
        writeWindowPosition(*m_store, "frmDatabase", "A", 1, 2, 3, 4, true);
        const StoredPosition fixed = readWindowPosition(*m_store, "dlgDistance", "");
        QCOMPARE(fixed.left.value_or(-1), 100);
        QVERIFY(!fixed.width.has_value());
        QCOMPARE(readWindowPosition(*m_store, "frmDatabase", "A").height.value_or(-1), 4);
        QVERIFY(!readWindowPosition(*m_store, "frmDatabase", "B").left.has_value());
    }

    void recentZips_data()
    {
        QTest::addColumn<QStringList>("filed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one into empty") << QStringList{"89501"} << QStringList{"89501"};
        QTest::newRow("five more keep five newest")
            << QStringList{"1", "2", "3", "4", "5", "6"} << QStringList{"6", "5", "4", "3", "2"};
        // The third entry trades places with the first; the second stays.
        QTest::newRow("third swaps with first") << QStringList{"1", "2", "3", "1"} << QStringList{"1", "2", "3"};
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
        QCOMPARE(list.separatorVisible(), !shown.isEmpty());
        if (!filed.isEmpty())
            QCOMPARE(state.CurrentZip, filed.last());
    }

    void recentZipsRoundTrip()
    {
        AppState state;
        RecentZips saved;
        for (const char* z : {"3", "2", "1"})
            saved.AddRecentZip(state, z);
        saved.SaveRecentZips(state, *m_store);
        vellRegMgr reg(*m_store);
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
        const QString demo = vz::app::startMessageText(true, false);
        QVERIFY(demo.startsWith("The zevaZiri ZipCode Census database is not installed"));
        QVERIFY(!demo.contains("MapPoint"));
        QVERIFY(vz::app::startMessageText(false, true).endsWith("software vendor.\r\n\r\n"));
    }

private:
    TestEnv m_env;
    std::unique_ptr<SettingsStore> m_store;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
