#include "core/app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using vz::app::SingleInstance;

// One program per application folder: a second start hands its command line to the first and
// ends (it never reaches the start-up that cleans Reports/), a dead program's lock is taken over.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartHandsOver()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/home/";
        SingleInstance first(folder);
        QCOMPARE(first.claim({}), SingleInstance::Claim::First);
        QVERIFY(QFile::exists(SingleInstance::lockFilePath(folder)));
        QSignalSpy received(&first, &SingleInstance::commandLineReceived);

        // The later start runs on its own thread: the first one answers from its event loop.
        std::atomic<int> claim = -1;
        std::thread later([&folder, &claim] {
            SingleInstance second(folder);
            claim = static_cast<int>(second.claim({"/D", "ünïcode"}));
        });
        QTRY_VERIFY(claim != -1);
        later.join();
        QCOMPARE(claim.load(), static_cast<int>(SingleInstance::Claim::HandedOver));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), (QStringList{"/D", "ünïcode"}));

        // Another folder is another program.
        SingleInstance elsewhere(dir.path() + "/other/");
        QCOMPARE(elsewhere.claim({}), SingleInstance::Claim::First);
        QVERIFY(SingleInstance::serverName(folder) != SingleInstance::serverName(dir.path() + "/other/"));
    }

    void staleLockIsTakenOver()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/home/";
        QDir().mkpath(folder);
        // The lock of a program that has ended: its process number is no longer in use.
        QProcess ended;
        ended.start("true");
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QFile lock(SingleInstance::lockFilePath(folder));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\nvellzip\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        SingleInstance next(folder);
        QCOMPARE(next.claim({}, 1000), SingleInstance::Claim::First);
    }

    void holderThatDoesNotAnswer()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/home/";
        SingleInstance first(folder);
        QCOMPARE(first.claim({}), SingleInstance::Claim::First);
        // A running holder whose socket is gone (a second start must not wait for good).
        QLocalServer::removeServer(SingleInstance::serverName(folder));
        SingleInstance second(folder);
        QCOMPARE(second.claim({}, 300), SingleInstance::Claim::Failed);
        QVERIFY2(second.errorText().startsWith("vellZip Manager is already running for the application folder " +
                                               QDir::toNativeSeparators(folder)),
                 qPrintable(second.errorText()));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
