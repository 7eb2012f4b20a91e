/*
 * Tests ZctaImport::run, which loads ZIP area boundaries from a shapefile or a zip archive into
 * the ShapeQry table of a fresh SQLite database made in init. Fixture files are written with
 * zctafixture helpers. The table is read back as sorted text lines by shapeRows and compared with
 * lines built from the same fixture records by expectedRows. The failure cases first import the
 * good sample, then show that a refused or cancelled import leaves those rows untouched. A final
 * test checks zipStates, which builds the ZIP to state map from a ZipPro table.
 */
#include "ZctaFixtures.h"

#include "core/common/Job.h"
#include "core/data/Database.h"
#include "core/zcta/ZctaImport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vz;
using zcta::ZctaImport;

namespace {

// Only these two ZIP codes have a state; every other record's State column is expected to be NULL.
const QHash<QString, QString> kStates = {{QStringLiteral("89501"), QStringLiteral("NV")},
                                         {QStringLiteral("96813"), QStringLiteral("HI")}};

/// ShapeQry as text lines "zip|state|area|seq|lat|lon", in reading order.
QStringList shapeRows(data::Database& db)
{
    // ifnull turns a NULL state into the text NULL, so the row text can be compared with what
    // expectedRows writes for ZIPs missing from kStates.
    auto rows = db.query(QStringLiteral("SELECT ZipCode, ifnull(State, 'NULL'), Area, Seq, Latitude, Longitude "
                                        "FROM ShapeQry ORDER BY ZipCode, Area, Seq"));
    QStringList lines;
    // A failed query becomes a one-line list holding the error, so the comparison fails and prints
    // the reason.
    if (!rows)
        return {rows.error().description};
    for (const auto& row : rows->rows()) {
        QStringList fields;
        for (const QVariant& v : row)
            fields.append(v.toString());
        lines.append(fields.join(QLatin1Char('|')));
    }
    return lines;
}

/// What the sample fixture must give: open rings, latitude before longitude.
QStringList expectedRows(const std::vector<zctafixture::Record>& records)
{
    QStringList lines;
    for (const auto& record : records) {
        int area = 0;
        for (const auto& ring : record.rings) {
            ++area;
            // The last point of each ring is left out, since it closes the ring and repeats the
            // first point. A five-point closed square gives four rows with Seq 1 to 4, and Area
            // counts rings from 1 per record.
            for (int i = 0; i + 1 < ring.size(); ++i)
                lines.append(QStringList{record.zip, kStates.value(record.zip, QStringLiteral("NULL")),
                                         QString::number(area), QString::number(i + 1),
                                         QVariant(ring[i].y()).toString(), QVariant(ring[i].x()).toString()}
                                 .join(QLatin1Char('|')));
        }
    }
    // Sorting makes the result independent of the fixture's record order, so it can be set against
    // the query's ZipCode, Area, Seq ordering.
    lines.sort();
    return lines;
}

} // namespace

class TestZctaImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void importsRows_data();
    void importsRows();
    void reimportReplaces();
    void refusesAndKeepsOldRows_data();
    void refusesAndKeepsOldRows();
    void cancelKeepsOldRows();
    void statesFromZipPro();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    /// Writes the sample set as "sample.*" with the NAD83 .prj.
    QString writeSample();

    // Made anew in init, so each test function and each data row gets its own empty folder and
    // database.
    std::unique_ptr<QTemporaryDir> m_dir;
    data::DatabasePtr m_geo;
};

void TestZctaImport::init()
{
    // init runs before every test and every data row, so no import result carries over from one
    // case to the next.
    m_dir = std::make_unique<QTemporaryDir>();
    auto db = data::Database::create(path(QStringLiteral("geo.db")));
    QVERIFY(db);
    m_geo = *db;
    // ShapeQry exists before any import, so the tests check that an import fills an existing table
    // and adds its index.
    QVERIFY(m_geo->exec(QStringLiteral("CREATE TABLE ShapeQry (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), "
                                       "Area INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE)")));
}

QString TestZctaImport::writeSample()
{
    const QString base = path(QStringLiteral("sample"));
    // An empty path comes back if writing fails, and the following run then refuses it, failing
    // the caller's check.
    if (!zctafixture::write(base, zctafixture::sample(), "ZCTA5CE20", 5, zctafixture::nad83Prj()))
        return {};
    return base + QStringLiteral(".shp");
}

void TestZctaImport::importsRows_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("shapefile") << "shp";
    QTest::newRow("zip, files in a folder, older 2010 field") << "zip10";
    QTest::newRow("zip as published") << "zip";
}

void TestZctaImport::importsRows()
{
    QFETCH(QString, form);
    const QString base = path(QStringLiteral("tl_2020_us_zcta520"));
    // The zip10 form writes the older 2010 field name and, below, places the files under a zcta/
    // folder inside the archive.
    QVERIFY(zctafixture::write(base, zctafixture::sample(), form == u"zip10" ? "ZCTA5CE10" : "ZCTA5CE20", 5,
                               zctafixture::nad83Prj()));
    QString file = base + QStringLiteral(".shp");
    if (form.startsWith(u"zip")) {
        file = path(QStringLiteral("tl_2020_us_zcta520.zip"));
        QStringList parts;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
            parts.append(base + QLatin1String(ext));
        QVERIFY(zctafixture::zip(file, parts, form == u"zip10" ? QStringLiteral("zcta/") : QString()));
        for (const QString& part : parts)
            QVERIFY(QFile::remove(part)); // the archive alone must do
    }

    auto result = ZctaImport::run(file, *m_geo, kStates, JobControl());
    QVERIFY2(result, qPrintable(result ? QString() : result.error().description));
    // The sample holds three ZIP codes whose open rings add up to 18 rows.
    QCOMPARE(result->zipCodes, 3);
    QCOMPARE(result->rows, 18);
    QCOMPARE(shapeRows(*m_geo), expectedRows(zctafixture::sample()));
    QVERIFY(m_geo->hasTable(QStringLiteral("ShapeQry")));
    // count gives no value if the query fails, so value_or(-1) makes a failed lookup differ from
    // both 0 and 1.
    auto index = m_geo->count(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'ShapeQry_ZipCode_Area_Seq'"));
    QCOMPARE(index.value_or(-1), 1);
}

void TestZctaImport::reimportReplaces()
{
    const QString first = writeSample();
    QVERIFY(ZctaImport::run(first, *m_geo, kStates, JobControl()));
    const QString second = path(QStringLiteral("second"));
    const auto one = std::vector<zctafixture::Record>{zctafixture::sample().at(0)};
    // The second set holds only the first sample record, so afterwards only its four rows may
    // remain; the earlier rows must be gone.
    QVERIFY(zctafixture::write(second, one));
    auto result = ZctaImport::run(second + QStringLiteral(".shp"), *m_geo, kStates, JobControl());
    QVERIFY(result);
    QCOMPARE(result->rows, 4);
    QCOMPARE(shapeRows(*m_geo), expectedRows(one));
}

void TestZctaImport::refusesAndKeepsOldRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing" << "File not found";
    QTest::newRow("not a shapefile") << "text" << "cannot be read";
    QTest::newRow("points, not polygons") << "points" << "holds points";
    QTest::newRow("no ZCTA field") << "nofield" << "no ZCTA field";
    QTest::newRow("projected .prj") << "projected" << "projected (PROJCS[\"NAD_1983_Albers\"";
    QTest::newRow("projected numbers, no .prj") << "bigcoords" << "not longitude and latitude";
    QTest::newRow("truncated .shp") << "truncated" << "truncated or damaged";
    QTest::newRow("truncated .shp in a zip") << "truncatedzip" << "truncated or damaged";
    QTest::newRow("zip without a shapefile") << "emptyzip" << "holds no shapefile";
    // The message counts records from 1, so records[1], the second record, is reported as Record
    // 2.
    QTest::newRow("ZIP code not five digits") << "badzip" << "Record 2 has the ZIP code \"968\"";
    QTest::newRow("no shapes") << "empty" << "holds no ZIP code area";
}

void TestZctaImport::refusesAndKeepsOldRows()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // A good import first, so the later checks prove that a refusal leaves existing rows as they
    // were.
    QVERIFY(ZctaImport::run(writeSample(), *m_geo, kStates, JobControl()));
    const QStringList before = shapeRows(*m_geo);

    const QString base = path(QStringLiteral("bad"));
    QString file = base + QStringLiteral(".shp");
    auto records = zctafixture::sample();
    // 200 bytes of 'x' serve as both .shp and .shx, so the files exist but cannot be read as a
    // shapefile.
    if (kind == u"text") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
        f.close();
        QFile::copy(file, base + QStringLiteral(".shx"));
    } else if (kind == u"points") {
        QVERIFY(zctafixture::write(base, records, "ZCTA5CE20", 1 /* points */));
    } else if (kind == u"nofield") {
        QVERIFY(zctafixture::write(base, records, "GEOID20"));
    } else if (kind == u"projected") {
        QVERIFY(zctafixture::write(base, records, "ZCTA5CE20", 5,
                                   "PROJCS[\"NAD_1983_Albers\",GEOGCS[\"GCS_North_American_1983\"]]"));
    } else if (kind == u"bigcoords") {
        // Scaling x by -5000 and y by 50000 pushes the points far outside any longitude or
        // latitude, and no .prj is written to explain them.
        for (auto& record : records)
            for (auto& ring : record.rings)
                for (QPointF& p : ring)
                    p = QPointF(p.x() * -5000.0, p.y() * 50000.0);
        QVERIFY(zctafixture::write(base, records));
    } else if (kind.startsWith(u"truncated")) {
        QVERIFY(zctafixture::write(base, records));
        QFile shp(file);
        // Cutting 60 bytes off the end leaves the last records incomplete.
        QVERIFY(shp.resize(shp.size() - 60));
        if (kind == u"truncatedzip") {
            file = path(QStringLiteral("bad.zip"));
            // The truncated files are packed without a .prj, so the archive path must detect the
            // damage on its own.
            QVERIFY(zctafixture::zip(file, {base + QStringLiteral(".shp"), base + QStringLiteral(".shx"),
                                            base + QStringLiteral(".dbf")}));
        }
    } else if (kind == u"emptyzip") {
        file = path(QStringLiteral("bad.zip"));
        // sample.prj exists because writeSample ran above; the archive holds it alone, with no
        // .shp.
        QVERIFY(zctafixture::zip(file, {path(QStringLiteral("sample.prj"))}));
    } else if (kind == u"empty") {
        QVERIFY(zctafixture::write(base, {}));
    } else if (kind == u"badzip") {
        records[1].zip = QStringLiteral("968");
        QVERIFY(zctafixture::write(base, records));
    } else {
        // Nothing is written for this name, so the file does not exist.
        file = path(QStringLiteral("nothing.shp"));
    }

    auto result = ZctaImport::run(file, *m_geo, kStates, JobControl());
    QVERIFY(!result);
    QVERIFY2(result.error().description.contains(reason), qPrintable(result.error().description));
    // Whatever the cause, the user-facing text starts with the same header line, naming the file
    // and ending in CRLF.
    QVERIFY(ZctaImport::failureText(file, result.error()).startsWith(
        QStringLiteral("Cannot import ZIP area boundaries from ") + file + QStringLiteral("\r\n")));
    QCOMPARE(shapeRows(*m_geo), before);
}

void TestZctaImport::cancelKeepsOldRows()
{
    QVERIFY(ZctaImport::run(writeSample(), *m_geo, kStates, JobControl()));
    const QStringList before = shapeRows(*m_geo);
    const QString base = path(QStringLiteral("grid"));
    QVERIFY(zctafixture::write(base, zctafixture::grid(350)));

    // Cancelled after 200 of 350 records have been written inside the transaction.
    QStringList progress;
    // The progress callback needs the JobControl it is passed into, so it reaches it through this
    // pointer, which is set before the run starts.
    JobControl* self = nullptr;
    JobControl control([&](const QString& text, qint64 done, qint64) {
        progress.append(text);
        // Progress reports records written; at 200 the job is cancelled, and the transaction must
        // roll back.
        if (done == 200)
            self->cancel();
    });
    self = &control;
    auto result = ZctaImport::run(base + QStringLiteral(".shp"), *m_geo, kStates, control);
    QVERIFY(!result);
    QCOMPARE(result.error(), jobCancelledError());
    QCOMPARE(shapeRows(*m_geo), before);
    QCOMPARE(progress.first(), QStringLiteral("Importing ZIP area boundaries... 0 of 350"));
    // The last report is an empty text.
    QCOMPARE(progress.last(), QString());
}

void TestZctaImport::statesFromZipPro()
{
    auto master = data::Database::create(path(QStringLiteral("master.db")));
    QVERIFY(master);
    // One row has a NULL state and ZIP 96813 appears twice, with HI and with XX.
    QVERIFY((*master)->exec(QStringLiteral("CREATE TABLE ZipPro (ZipCode VARCHAR(5), State VARCHAR(2)); "
                                           "INSERT INTO ZipPro VALUES ('89501', 'NV'), ('10001', NULL), "
                                           "('96813', 'HI'), ('96813', 'XX')")));
    auto states = ZctaImport::zipStates(**master);
    QVERIFY(states);
    // 10001 is left out for its NULL state, and of the two 96813 rows the map keeps HI.
    QCOMPARE(*states, (QHash<QString, QString>{{QStringLiteral("89501"), QStringLiteral("NV")},
                                              {QStringLiteral("96813"), QStringLiteral("HI")}}));
}

QTEST_GUILESS_MAIN(TestZctaImport)
#include "tst_zctaimport.moc"
