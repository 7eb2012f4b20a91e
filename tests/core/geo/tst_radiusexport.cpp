#include "core/geo/RadiusExport.h"

#include "TestEnv.h"
#include "core/common/Cp1252.h"
#include "core/common/MessageSink.h"
#include "core/data/Database.h"
#include "core/geo/RadiusSearch.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vz;

namespace {

class RecordingSink : public MessageSink
{
public:
    int messageBox(const QString& text, const QString&, int) override
    {
        shown.append(text);
        return msganswer::Ok;
    }
    QStringList shown;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fixedFields(const QString& zip, const QString& city, const QString& state)
{
    return zip.leftJustified(5) + city.leftJustified(50) + state.leftJustified(2);
}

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

private:
    TestEnv m_env;
    data::DatabasePtr m_db;
    data::ZipLocation m_source;
};

void TestRadiusExport::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + QStringLiteral("radius.db"),
                                       TestEnv::fixture(QStringLiteral("radius.sql")));
    QVERIFY2(db, db ? "" : qPrintable(db.error().description));
    m_db = *db;
    QVERIFY(data::GetZipLocation(*m_db, u"50000"_qs, m_source).value_or(false));
}

void TestRadiusExport::forms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString csv = u"\"Reference Zip\",\"Reference City\",\"Reference State\",\"Dest Zip\",\"Dest City\","
                        "\"Dest State\",\"Distance\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"50000\",\"Centerville\",\"KS\",\"0000.00\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"50003\",\"Cañon Springs\",\"KS\",\"0002.98\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"50004\",\"O'Brien \"Hollow\"\",\"KS\",\"0001.48\"\r\n"
                        "\"50000\",\"Centerville\",\"KS\",\"59999\",\"\",\"\",\"0009.99\"\r\n"_qs;
    const QString source = fixedFields(u"50000"_qs, u"Centerville"_qs, u"KS"_qs);
    const QString fixed = source + fixedFields(u"50000"_qs, u"Centerville"_qs, u"KS"_qs) + u"0000.00\r\n"_qs +
                          source + fixedFields(u"50003"_qs, u"Cañon Springs"_qs, u"KS"_qs) + u"0002.98\r\n"_qs +
                          source + fixedFields(u"50004"_qs, u"O'Brien \"Hollow\""_qs, u"KS"_qs) + u"0001.48\r\n"_qs +
                          source + fixedFields(u"59999"_qs, QString(), QString()) + u"0009.99\r\n"_qs;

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
    QFile::remove(path);
    RecordingSink sink;
    QStringList progress;
    geo::RadiusExport job(*m_db, m_source, kEntries);
    job.setProgress([&](const QString& text) { progress.append(text); });
    QVERIFY(job.run(path, sink));
    QCOMPARE(sink.shown, QStringList());

    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes, cp1252::encode(expected));
    if (geo::RadiusExport::isFixedWidth(name)) {
        for (const QByteArray& line : bytes.split('\n').mid(0, kEntries.size()))
            QCOMPARE(line.size(), 121 + 1); // and the CR
    }
    QCOMPARE(progress, (QStringList{u"0 of 4"_qs, QString()}));
}

// The user presses Esc while the progress text for entry 100 shows: that entry is written, the
// export stops and the file keeps what was written.
void TestRadiusExport::cancelKeepsLinesWritten()
{
    QStringList entries;
    for (int i = 0; i < 250; ++i)
        entries.append(kEntries.at(i % 3));
    const QString path = m_env.tempPath() + u"cancel.csv"_qs;
    RecordingSink sink;
    QStringList progress;
    bool pressed = false;
    geo::RadiusExport job(*m_db, m_source, entries);
    job.setProgress([&](const QString& text) {
        progress.append(text);
        if (text == u"100 of 250"_qs && !pressed) {
            pressed = true;
            job.requestCancel();
        }
    });
    QVERIFY(!job.run(path, sink));
    QCOMPARE(sink.shown, QStringList{u"Export Terminated by User."_qs});
    QCOMPARE(progress, (QStringList{u"0 of 250"_qs, u"100 of 250"_qs, QString()}));

    const QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.size(), 1 + 101 + 1); // header, entries 0 to 100, nothing after the last CR LF
    QCOMPARE(lines.at(101),
             cp1252::encode(u"\"50000\",\"Centerville\",\"KS\",\"50003\",\"Cañon Springs\",\"KS\",\"0002.98\"\r"_qs));
    QVERIFY(lines.last().isEmpty());

    // The next export starts afresh and runs to the end.
    QVERIFY(job.run(path, sink));
    QCOMPARE(readAll(path).count('\n'), 1 + 250);
}

void TestRadiusExport::emptyListWritesNothing()
{
    const QString path = m_env.tempPath() + u"empty.csv"_qs;
    RecordingSink sink;
    geo::RadiusExport job(*m_db, m_source, {});
    QVERIFY(!job.run(path, sink));
    QCOMPARE(sink.shown, QStringList{u"No records found"_qs});
    QVERIFY(!QFile::exists(path));
}

void TestRadiusExport::unopenableFile()
{
    const QString path = m_env.tempPath() + u"no such folder/near.csv"_qs;
    RecordingSink sink;
    QStringList progress;
    geo::RadiusExport job(*m_db, m_source, kEntries);
    job.setProgress([&](const QString& text) { progress.append(text); });
    QVERIFY(!job.run(path, sink));
    QCOMPARE(sink.shown.size(), 1);
    QVERIFY2(sink.shown.first().startsWith(u"Error opening file "_qs + path + u"\r\n"_qs),
             qPrintable(sink.shown.first()));
    QVERIFY(sink.shown.first().size() > path.size() + 21);
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestRadiusExport)
#include "tst_radiusexport.moc"
