#include "TestEnv.h"

#include "core/app/AppState.h"
#include "core/app/RecentZips.h"
#include "core/app/Scrambler.h"
#include "core/app/Settings.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vz::app;

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(m_env.settingsPath());
        m_store = std::make_unique<SettingsStore>(m_env.settingsPath());
        QVERIFY(m_store->isOpen());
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
