/*
 * Tests the file writer's test hook, which caps how many bytes may be written, first on the writer
 * alone and then through three callers that write with it: the radius export, the report generator
 * and the error log. Each case sets the cap just before the write under test. cleanup() puts it
 * back to -1 after every test function, so a cap never carries into the next row. A failed write
 * must carry the system's no-space text and leave either the earlier file or no file at all.
 * reportFolderMissing uses no cap; its write fails because the Reports folder is left out.
 */
#include "TestEnv.h"
#include "TestFiles.h"

#include "core/app/ErrorLog.h"
#include "core/common/FileWriter.h"
#include "core/common/Job.h"
#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/geo/RadiusExport.h"
#include "core/reports/ReportGenerator.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>

using namespace vz;

// A disk that fills part-way through a write, made by the file writer's test hook: every file
// the program writes then fails with the file's name and the system's reason, and leaves no
// half-written file in place of a good one.
class TestFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The report cases write into Reports under the home folder and read their template from
        // templates, so both folders must exist before any test function runs.
        QDir().mkpath(m_env.home() + "Reports");
        QDir().mkpath(m_env.home() + "templates");
    }
    void cleanup() { FileWriter::setWriteLimitForTesting(-1); }

    void writer_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("fits");
        // Blocks go out 1000 bytes at a time, so bytes / 1000 is the number of write calls: 5000
        // bytes under a cap of 1000 fails on an early block, while 300000 under a cap of 300000
        // fills the cap exactly and must still succeed.
        QTest::newRow("nothing fits") << qint64(0) << 1000 << false;
        QTest::newRow("full in the first block") << qint64(1000) << 5000 << false;
        QTest::newRow("full after some blocks") << qint64(200000) << 300000 << false;
        QTest::newRow("exactly fits") << qint64(300000) << 300000 << true;
    }
    void writer()
    {
        QFETCH(qint64, limit);
        QFETCH(int, bytes);
        QFETCH(bool, fits);
        const QString path = m_env.tempPath() + "out.txt";
        {
            // A file with known content is put in place first, so the test can show that a failed
            // write leaves it untouched.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("earlier file");
        }
        FileWriter::setWriteLimitForTesting(limit);
        FileWriter file(path);
        QVERIFY(file.open());
        Status ok;
        // The loop stops at the first failed Status, so ok holds the first error, and commit runs
        // only when every write passed.
        for (int i = 0; ok && i < bytes / 1000; ++i)
            ok = file.write(QByteArray(1000, 'x'));
        if (ok)
            ok = file.commit();
        QCOMPARE(bool(ok), fits);
        if (fits) {
            QCOMPARE(readAll(path).size(), bytes);
            return;
        }
        // The expected error pairs the number 75 with the system's text for ENOSPC, and the next
        // line pins that text to its English wording.
        QCOMPARE(ok.error(), (Error{75, systemErrorText(ENOSPC)}));
        QCOMPARE(ok.error().description, QStringLiteral("No space left on device"));
        // After cancel() the path must still hold the earlier content, so nothing from the failed
        // write replaced it.
        file.cancel();
        QCOMPARE(readAll(path), QByteArray("earlier file"));
    }

    // What each writer of the core tells the user when the disk fills.
    void diskFullIsNamed_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<qint64>("limit");
        // A cap of 70000 lets the export start before the disk fills, while 0 fails on the first
        // byte; both rows expect the same opening-file message.
        QTest::newRow("radius export, full mid-way") << "radius" << qint64(70000);
        QTest::newRow("radius export, full at once") << "radius" << qint64(0);
        QTest::newRow("report file") << "report" << qint64(10);
        QTest::newRow("error log") << "log" << qint64(0);
    }
    void diskFullIsNamed()
    {
        QFETCH(QString, writer);
        QFETCH(qint64, limit);
        RecordingSink sink;
        if (writer == u"radius") {
            auto db = TestEnv::databaseFromSql(m_env.tempPath() + "radius.db", TestEnv::fixture("radius.sql"));
            QVERIFY(db);
            const QString path = m_env.tempPath() + "radius.csv";
            QFile::remove(path);
            QStringList entries;
            // 2000 entries make the export long enough for its output to run past the 70000-byte
            // cap.
            for (int i = 0; i < 2000; ++i)
                entries << "0000.00 50000 Centerville";
            data::ZipLocation source{"50000", "Centerville", "IA", 40, -100};
            FileWriter::setWriteLimitForTesting(limit);
            QVERIFY(!geo::RadiusExport(**db, source, entries).run(path, sink));
            QCOMPARE(sink.shown, QStringList{"Error opening file " + path + "\r\nNo space left on device"});
            // The file was removed before the run, so its absence shows that the failed export
            // left no partial file behind.
            QVERIFY(!QFile::exists(path));
        } else if (writer == u"report") {
            auto db = TestEnv::databaseFromSql(m_env.tempPath() + "reports.db", TestEnv::fixture("reports/reports.sql"));
            QVERIFY(db);
            auto catalog = data::ColumnCatalog::build(**db);
            QVERIFY(catalog);
            QFile t(m_env.home() + "templates/t.htm");
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("<p>#zipcode# #CityName# and some more text</p>");
            t.close();
            reports::ReportRequest r;
            r.zip = "89101";
            r.templateName = "t.htm";
            r.appFolder = m_env.home();
            FileWriter::setWriteLimitForTesting(limit);
            const auto out = reports::GenerateReport(r, db->get(), *catalog, sink);
            QCOMPARE(int(out.kind), int(reports::ReportOutcome::WriteError));
            QCOMPARE(sink.shown.size(), 1);
            const QString shown = sink.shown.first();
            // The report goes to a temporary name in Reports whose middle part is not fixed, so
            // only its start and its .tmp end are compared, and the folder must be empty
            // afterwards.
            QVERIFY2(shown.startsWith("Error 75\r\nPath/File access error " + m_env.home() + "Reports/vell"),
                     qPrintable(shown));
            QVERIFY2(shown.endsWith(".tmp\r\nNo space left on device"), qPrintable(shown));
            QCOMPARE(QDir(m_env.home() + "Reports").entryList(QDir::Files), QStringList{});
        } else {
            FileWriter::setWriteLimitForTesting(limit);
            // With a cap of 0 the append fails. Once the cap is lifted, the two appends must give
            // exactly two CRLF-ended lines, which shows that the failed append wrote not even a
            // partial line.
            auto logged = app::appendErrorLog(m_env.home(), "text");
            QVERIFY(!logged);
            QCOMPARE(logged.error().description, QStringLiteral("No space left on device"));
            FileWriter::setWriteLimitForTesting(-1);
            QVERIFY(app::appendErrorLog(m_env.home(), "first", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))));
            QVERIFY(app::appendErrorLog(m_env.home(), "second"));
            const QByteArray log = readAll(m_env.home() + "ERRORLOG.TXT");
            QVERIFY2(log.contains("\tfirst\r\n") && log.endsWith("\tsecond\r\n") && log.count("\r\n") == 2, log);
        }
    }

    // A folder the report file cannot be made in is named too.
    void reportFolderMissing()
    {
        auto db = TestEnv::databaseFromSql(m_env.tempPath() + "reports2.db", TestEnv::fixture("reports/reports.sql"));
        QVERIFY(db);
        auto catalog = data::ColumnCatalog::build(**db);
        QVERIFY(catalog);
        // This home has templates but no Reports folder, so making the report file fails and the
        // message names the folder with the system's no-such-file text.
        const QString home = m_env.tempPath() + "noreports/";
        QDir().mkpath(home + "templates");
        QFile t(home + "templates/t.htm");
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("#zipcode#");
        t.close();
        reports::ReportRequest r;
        r.zip = "89101";
        r.templateName = "t.htm";
        r.appFolder = home;
        RecordingSink sink;
        reports::GenerateReport(r, db->get(), *catalog, sink);
        QCOMPARE(sink.shown, QStringList{"Error 75\r\nPath/File access error " + home +
                                         "Reports/\r\nNo such file or directory"});
    }

private:
    // home() and tempPath() are joined directly with names, so both must end in a separator.
    TestEnv m_env;
};

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
