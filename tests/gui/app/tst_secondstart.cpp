#include "TestEnv.h"

#include "core/app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

// The real program started twice on one application folder: the second start hands over and
// ends before its start-up would clean Reports/, so the first one's open report stays.
class TestSecondStart : public QObject
{
    Q_OBJECT

private slots:
    void secondStartLeavesTheFirstOnesReports()
    {
        QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QStringLiteral(VELLZIP_BINARY), {});
        QVERIFY(first.waitForStarted());
        const auto stop = qScopeGuard([&first] {
            ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
            if (!first.waitForFinished(15000))
                first.kill();
        });
        // Running, its start-up done: it answers a hand-over (as this test, a later start).
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(vz::app::SingleInstance::lockFilePath(m_env.home())), 30000);
        vz::app::SingleInstance probe(m_env.home());
        QCOMPARE(probe.claim({}, 30000), vz::app::SingleInstance::Claim::HandedOver);
        const QString report = m_env.home() + "Reports/vellOPEN.tmp";
        QFile f(report);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html>shown by the first program</html>");
        f.close();

        QProcess second;
        second.start(QStringLiteral(VELLZIP_BINARY), {"/D"});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QFile::exists(report));
        QCOMPARE(first.state(), QProcess::Running);
    }

private:
    TestEnv m_env;
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
