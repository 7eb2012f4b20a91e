/*
 * Tests the radius export, which writes radius-search entries to a CP1252 file either as quoted
 * comma-separated lines or as fixed-width lines. Each line pairs the reference ZIP code's city and
 * state with one entry's ZIP, city, state and distance. initTestCase builds the fixture database
 * and looks up 50000, and every test uses that as the reference. The tests run the export two
 * ways: directly with run(), which reports messages through a RecordingSink, and inside a ValueJob
 * through runJob, which opens its own connection. The cases cover both forms, a cancel from the
 * progress callback or from the job's thread, an empty list, an unopenable path, a write that
 * fails part-way and a missing database.
 */
#include "core/geo/RadiusExport.h"

#include "TestEnv.h"
#include "TestFiles.h"
#include "core/common/Cp1252.h"
#include "core/common/MessageSink.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"
#include "core/geo/RadiusSearch.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace vz;

namespace {

// Pads the ZIP, city and state to 5, 50 and 2 characters, one group of the fixed-width form.
// leftJustified does not cut longer text, so an over-long field would widen the line instead.
QString fixedFields(const QString& zip, const QString& city, const QString& state)
{
    return zip.leftJustified(5) + city.leftJustified(50) + state.leftJustified(2);
}

// Entries in the search's "distance zip city" form. The expected files in forms_data show that
// city and state are not taken from this text: 59999's "Gone" is written as two empty fields. The
// ñ checks the CP1252 encoding, and the inner quotes check how the CSV form writes them.
const QStringList kEntries = {u"0000.00 50000 Centerville"_qs, u"0002.98 50003 Cañon Springs"_qs,
                              u"0001.48 50004 O'Brien \"Hollow\""_qs, u"0009.99 59999 Gone"_qs};

} // namespace

class TestRadiusExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void forms_data();
    void forms();
    void cancelKeepsLinesWritten();
    void emptyListWritesNothing();
    void unopenableFile();
    void cancelledOnItsWorker();
    void failingWriteKeepsTheEarlierFile();
    void missingDatabaseWritesNothing();

private:
    // Runs exportRadiusList in a ValueJob on a connection to the fixture file, or to databasePath
    // when one is given. It waits up to 10 s for finished, and turns a job that never ends, or
    // ends without a value, into a DatabaseError outcome with -1 lines.
    geo::ExportOutcome runJob(const QString& path, const QStringList& entries, const QString& databasePath = {});
    // Names the radius.db that initTestCase creates; the other three fields are left empty.
    data::DatabaseSource fixtureSource() const { return {m_env.tempPath() + u"radius.db"_qs, {}, {}, {}}; }

    TestEnv m_env;
    data::DatabasePtr m_db;
    // The location of 50000, filled once by initTestCase and passed to every export as the
    // reference.
    data::ZipLocation m_source;
};

void TestRadiusExport::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + QStringLiteral("radius.db"),
                                       TestEnv::fixture(QStringLiteral("radius.sql")));
    QVERIFY2(db, db ? "" : qPrintable(db.error().description));
    m_db = *db;
    // value_or(false) makes both a failed lookup and a ZIP code not on file stop the whole test
    // case.
    QVERIFY(data::GetZipLocation(*m_db, u"50000"_qs, m_source).value_or(false));
}

void TestRadiusExport::forms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Every field is quoted and every line ends in CR LF, header included. The distance is the
    // entry's first seven characters, and inner quotes are written as they stand, not doubled.
    const QString csv = u"\"Reference Zip\",\"Reference City\",\"Reference State\",\"Dest Zip\",\"Dest City\","
                        "\"Dest State\",\"Distance\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"50000\",\"Centerville\",\"KS\",\"0000.00\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"50003\",\"Cañon Springs\",\"KS\",\"0002.98\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"50004\",\"O'Brien \"Hollow\"\",\"KS\",\"0001.48\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"59999\",\"\",\"\",\"0009.99\"\r\n"_qs;
    const QString source = fixedFields(u"50000"_qs, u"Centerville"_qs, u"KS"_qs);
    // The fixed-width form has no header: 57 characters of reference, 57 of destination and 7 of
    // distance make 121 before the CR LF.
    const QString fixed = source + fixedFields(u"50000"_qs, u"Centerville"_qs, u"KS"_qs) + u"0000.00\r\n"_qs +
                          source + fixedFields(u"50003"_qs, u"Cañon Springs"_qs, u"KS"_qs) + u"0002.98\r\n"_qs +
                          source + fixedFields(u"50004"_qs, u"O'Brien \"Hollow\""_qs, u"KS"_qs) + u"0001.48\r\n"_qs +
                          source + fixedFields(u"59999"_qs, QString(), QString()) + u"0009.99\r\n"_qs;

    // The output name alone picks the form: the last three characters compared without case, so
    // "neartxt" is fixed width even without a dot.
    QTest::newRow("csv") << u"near.csv"_qs << csv;
    QTest::newRow("other names are comma-delimited") << u"near.dat"_qs << csv;
    QTest::newRow("txt is fixed width") << u"near.txt"_qs << fixed;
    QTest::newRow("TXT in capitals") << u"NEAR.TXT"_qs << fixed;
    QTest::newRow("last three characters decide") << u"neartxt"_qs << fixed;
}

void TestRadiusExport::forms()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const QString path = m_env.tempPath() + name;
    // Removing the file first means a file left by an earlier row cannot pass for this row's
    // output.
    QFile::remove(path);
    RecordingSink sink;
    QStringList progress;
    geo::RadiusExport job(*m_db, m_source, kEntries);
    job.setProgress([&](const QString& text) { progress.append(text); });
    QVERIFY(job.run(path, sink));
    QCOMPARE(sink.shown, QStringList());

    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes, cp1252::encode(expected));
    // Splitting on LF leaves each CR in place, and mid(0, 4) drops the empty piece after the final
    // LF, so each of the four lines must be 122 bytes.
    if (geo::RadiusExport::isFixedWidth(name)) {
        for (const QByteArray& line : bytes.split('\n').mid(0, kEntries.size()))
            QCOMPARE(line.size(), 121 + 1); // and the CR
    }
    // Progress is reported at the start and then cleared with an empty text. The cancel test sees
    // reports only at 0 and 100 of 250, so four entries give no report in between.
    QCOMPARE(progress, (QStringList{u"0 of 4"_qs, QString()}));

    // Through a job, on a connection of its own: the same bytes.
    QFile::remove(path);
    // The job path opens its own connection from fixtureSource, yet must give byte-identical
    // output.
    QCOMPARE(runJob(path, kEntries).kind, geo::ExportOutcome::Completed);
    QCOMPARE(readAll(path), bytes);
}

geo::ExportOutcome TestRadiusExport::runJob(const QString& path, const QStringList& entries,
                                            const QString& databasePath)
{
    data::DatabaseSource database = fixtureSource();
    if (!databasePath.isEmpty())
        database.path = databasePath;
    ValueJob<geo::ExportOutcome> job;
    QSignalSpy ends(&job, &Job::finished);
    // The lambda captures copies, so the worker thread reads no local of this function while it
    // runs.
    job.start([database, source = m_source, entries, path](JobControl& control) -> Result<geo::ExportOutcome> {
        return geo::exportRadiusList(database, source, entries, path, control);
    });
    if (!ends.wait(10000) || !job.value())
        return {geo::ExportOutcome::DatabaseError, -1, Error{-1, u"the job did not end"_qs}};
    return *job.value();
}

// The user presses Esc while the progress text for entry 100 shows: that entry is written, the
// export stops and the file keeps what was written.
void TestRadiusExport::cancelKeepsLinesWritten()
{
    QStringList entries;
    // Cycles over the first three entries, so entry 100 is kEntries[100 % 3], the 50003 line
    // checked below.
    for (int i = 0; i < 250; ++i)
        entries.append(kEntries.at(i % 3));
    const QString path = m_env.tempPath() + u"cancel.csv"_qs;
    RecordingSink sink;
    QStringList progress;
    bool pressed = false;
    geo::RadiusExport job(*m_db, m_source, entries);
    job.setProgress([&](const QString& text) {
        progress.append(text);
        // The flag makes sure the cancel is asked only once, even if the same text is reported
        // again.
        if (text == u"100 of 250"_qs && !pressed) {
            pressed = true;
            job.requestCancel();
        }
    });
    // A cancelled run returns false and shows its message, yet still clears the progress text.
    QVERIFY(!job.run(path, sink));
    QCOMPARE(sink.shown, QStringList{u"Export Terminated by User."_qs});
    QCOMPARE(progress, (QStringList{u"0 of 250"_qs, u"100 of 250"_qs, QString()}));

    const QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.size(), 1 + 101 + 1); // header, entries 0 to 100, nothing after the last CR LF
    // Index 0 is the header, so index 101 is entry 100, the last one written before the export
    // stopped.
    QCOMPARE(lines.at(101),
             cp1252::encode(u"\"50000\",\"Centerville\",\"KS\",\"50003\",\"Cañon Springs\",\"KS\",\"0002.98\"\r"_qs));
    QVERIFY(lines.last().isEmpty());

    // The next export starts afresh and runs to the end.
    QVERIFY(job.run(path, sink));
    // 251 line ends (header plus all 250 entries) show that the earlier cancel did not carry over
    // and the file was replaced, not appended to.
    QCOMPARE(readAll(path).count('\n'), 1 + 250);
}

void TestRadiusExport::emptyListWritesNothing()
{
    const QString path = m_env.tempPath() + u"empty.csv"_qs;
    RecordingSink sink;
    // With no entries, the only result is the "No records found" message; no file is created.
    geo::RadiusExport job(*m_db, m_source, {});
    QVERIFY(!job.run(path, sink));
    QCOMPARE(sink.shown, QStringList{u"No records found"_qs});
    QVERIFY(!QFile::exists(path));
}

void TestRadiusExport::unopenableFile()
{
    // The folder does not exist, so opening the file must fail.
    const QString path = m_env.tempPath() + u"no such folder/near.csv"_qs;
    RecordingSink sink;
    QStringList progress;
    geo::RadiusExport job(*m_db, m_source, kEntries);
    job.setProgress([&](const QString& text) { progress.append(text); });
    QVERIFY(!job.run(path, sink));
    QCOMPARE(sink.shown.size(), 1);
    QVERIFY2(sink.shown.first().startsWith(u"Error opening file "_qs + path + u"\r\n"_qs),
             qPrintable(sink.shown.first()));
    // "Error opening file " plus CR LF is 21 characters, so a longer message carries at least one
    // character of reason after the path.
    QVERIFY(sink.shown.first().size() > path.size() + 21);
    QVERIFY(!QFile::exists(path));
}

// Cancelled from the job's thread while the worker writes entry 100: that entry is the last in
// the file, which is put in place with the lines written so far.
void TestRadiusExport::cancelledOnItsWorker()
{
    QStringList entries;
    for (int i = 0; i < 250; ++i)
        entries.append(kEntries.at(i % 3));
    const QString path = m_env.tempPath() + u"worker.txt"_qs;
    // atHundred is released by the worker when entry 100 is reported; cancelAsked is released by
    // the test once job.cancel() has run. Together they order the cancel between the two.
    QSemaphore atHundred;
    QSemaphore cancelAsked;
    ValueJob<geo::ExportOutcome> job;
    QStringList shown;
    connect(&job, &Job::progressed, this, [&](const QString& text) { shown << text; });
    QSignalSpy ends(&job, &Job::finished);
    job.start([&, database = fixtureSource(), source = m_source](JobControl& control) -> Result<geo::ExportOutcome> {
        auto db = database.open();
        if (!db)
            return std::unexpected(db.error());
        // Holds the export at entry 100 until the test thread has cancelled the job, then hands
        // the job's cancel on to the export.
        JobControl* self = nullptr;
        JobControl held([&](const QString& text, qint64 done, qint64 total) {
            if (done == 100) {
                atHundred.release();
                cancelAsked.acquire();
                // The semaphore guarantees job.cancel() has already run when acquire returns, so
                // control.cancelled() is true here.
                if (control.cancelled())
                    self->cancel();
            }
            // Forwarding to the job's control is what makes the progressed signal, and so the list
            // shown, receive the texts.
            control.progress(text, done, total);
        });
        self = &held;
        return geo::RadiusExport(**db, source, entries).write(path, held);
    });
    QVERIFY(atHundred.tryAcquire(1, 10000));
    QVERIFY(!QFile::exists(path)); // written under another name until the end
    job.cancel();
    cancelAsked.release();
    QVERIFY(ends.wait(10000));
    QVERIFY(job.value());
    QCOMPARE(job.value()->kind, geo::ExportOutcome::Cancelled);
    // A .txt name gives the fixed-width form with no header, so 101 lines are entries 0 to 100.
    QCOMPARE(job.value()->linesWritten, 101);
    QCOMPARE(readAll(path).count('\n'), 101);
    // The file ends with entry 100, whose distance is 0002.98.
    QVERIFY(readAll(path).endsWith(cp1252::encode(u"0002.98\r\n"_qs)));
    QCOMPARE(shown.last(), QString());
}

// A disk that fills during the export: the write fails part-way (the process's file size limit
// stands in for the full disk; the write fails the same way), the user hears why, and the file
// of the last export is still there, unchanged, with nothing left beside it.
void TestRadiusExport::failingWriteKeepsTheEarlierFile()
{
    const QString folder = m_env.tempPath() + u"full/"_qs;
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"near.csv"_qs;
    RecordingSink sink;
    // A first, full export leaves the file that the failing export must not disturb.
    QVERIFY(geo::RadiusExport(*m_db, m_source, kEntries).run(path, sink));
    const QByteArray earlier = readAll(path);
    QStringList entries;
    // Each CSV line is at least 65 bytes, so 3000 entries come to well over the 64 KiB limit set
    // below.
    for (int i = 0; i < 3000; ++i)
        entries.append(kEntries.at(i % 3));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const geo::ExportOutcome outcome = runJob(path, entries);
    // The limit and the handler are put back before any check that could return early, so later
    // tests write under the normal limits.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(outcome.kind, geo::ExportOutcome::FileError);
    QCOMPARE(outcome.linesWritten, 0);
    // tellUser returns false and shows a single message: the path, CR LF, then the reason for the
    // failed write.
    QVERIFY(!geo::RadiusExport::tellUser(outcome, path, sink));
    QCOMPARE(sink.shown.size(), 1);
    QCOMPARE(sink.shown.first(), u"Error opening file "_qs + path + u"\r\nFile too large"_qs);
    QCOMPARE(readAll(path), earlier);
    // QDir::Hidden is included so that a leftover dot-named working file would also show up here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"near.csv"_qs});
}

void TestRadiusExport::missingDatabaseWritesNothing()
{
    const QString path = m_env.tempPath() + u"nodb.csv"_qs;
    // gone.db does not exist, so the job fails when it opens the database and writes no file.
    const geo::ExportOutcome outcome = runJob(path, kEntries, m_env.tempPath() + u"gone.db"_qs);
    QCOMPARE(outcome.kind, geo::ExportOutcome::DatabaseError);
    QVERIFY(!QFile::exists(path));
    RecordingSink sink;
    QVERIFY(!geo::RadiusExport::tellUser(outcome, path, sink));
    // value(0) gives an empty string if nothing was shown, so the message goes through the check
    // instead of crashing it.
    QVERIFY2(sink.shown.value(0).startsWith(u"Database Error -"_qs), qPrintable(sink.shown.value(0)));
}

QTEST_GUILESS_MAIN(TestRadiusExport)
#include "tst_radiusexport.moc"
