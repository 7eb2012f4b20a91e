/*
 * Tests the radius search on a small fixture database. radiusBox turns a centre and a radius in
 * miles into a latitude and longitude box, radiusQuery writes the box as SQL with strict bounds,
 * and RadiusSearch fills a list with "distance zip city" entries for the ZIP codes near a
 * reference ZIP code. The checks cover the exact radius boundary, the box edges, references that
 * give no result, and radii large enough to widen the entry or push the bounds into exponents. A
 * second group requires RadiusSearch to match RadiusSearchByQuery entry for entry and in order.
 * These compare runs use tricky hand-made rows, the full default data, and a database changed
 * between searches. A last test holds radiusEntry's distance text to fmt::picture.
 */
#include "core/geo/RadiusSearch.h"

#include "TestEnv.h"
#include "core/common/Formats.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"
#include "core/geo/Geodesy.h"
#include "core/geo/ZipIndex.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vz;

class TestRadiusSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void query_data();
    void query();
    void search_data();
    void search();
    void boxEdgeIsOutside();
    void referenceWithoutResult_data();
    void referenceWithoutResult();
    void infiniteRadiusFails();
    void widenedEntries();
    void militaryZipHasNoCoordinates();
    void indexAnswersAsQuery_data();
    void indexAnswersAsQuery();
    void indexOnDefaultData();
    void indexFollowsChanges();
    void entryDistanceAsPicture();

private:
    TestEnv m_env;
    // The radius.db fixture, built once in initTestCase and shared by every row and test.
    data::DatabasePtr m_db;
    // Built from kTrickyRows on the first row of indexAnswersAsQuery, then reused by the rest.
    data::DatabasePtr m_tricky;
};

void TestRadiusSearch::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + QStringLiteral("radius.db"),
                                       TestEnv::fixture(QStringLiteral("radius.sql")));
    QVERIFY2(db, db ? "" : qPrintable(db.error().description));
    m_db = *db;
}

void TestRadiusSearch::query_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("where");

    // 69.1 miles is exactly one degree of latitude in the box.
    QTest::newRow("one degree of latitude") << 40.0 << -100.0 << 69.1
                                            << "(Latitude < 41 and Latitude > 39 and Longitude < -98.6947387958474 "
                                               "and Longitude > -101.305261204153)";
    // 15 / 69.1 gives the latitude half-width 0.217076700434, so 36.17 ± it gives the two bounds
    // shown to 15 significant digits. The longitude half-width is wider because degrees of
    // longitude shrink away from the equator.
    QTest::newRow("15 miles, 15 significant digits")
        << 36.17 << -115.14 << 15.0
        << "(Latitude < 36.3870767004342 and Latitude > 35.9529232995658 and Longitude < -114.871127901149 "
           "and Longitude > -115.408872098851)";
    // A box of no size holds nothing, not even the reference: the window searches only above 0.
    QTest::newRow("zero radius")
        << 40.5 << -74.25 << 0.0
        << "(Latitude < 40.5 and Latitude > 40.5 and Longitude < -74.25 and Longitude > -74.25)";
}

void TestRadiusSearch::query()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, radius);
    QFETCH(QString, where);

    // DISTINCT merges rows whose selected columns are all equal, and the tricky rows rely on that.
    QCOMPARE(geo::radiusQuery(geo::radiusBox(latitude, longitude, radius)),
             QStringLiteral("Select DISTINCT ZipPro.ZipCode, ZipPro.MajorCity, ZipPro.State, ZipPro.Latitude, "
                            "ZipPro.Longitude from ZipPro where ") +
                 where);
}

void TestRadiusSearch::search_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<QStringList>("expected");

    // Uses the same calcDistance as the search, so a radius equal to this value lands exactly on
    // the row at 0.1 degree north, written as 0006.91 Northfield.
    const double toNorthfield = geo::calcDistance(40.0, -100.0, 40.1, -100.0);

    // The reference is 0 miles away, and any box of positive size contains its centre, so a tiny
    // radius still keeps it.
    QTest::newRow("a tiny radius keeps the reference") << 0.001 << QStringList{u"0000.00 50000 Centerville"_qs};
    QTest::newRow("3 miles") << 3.0
                             << QStringList{u"0000.00 50000 Centerville"_qs, u"0001.48 50004 O'Brien \"Hollow\""_qs,
                                            u"0002.99 50003 Cañon Springs"_qs};
    QTest::newRow("exactly at the radius is inside")
        << toNorthfield
        << QStringList{u"0000.00 50000 Centerville"_qs, u"0001.48 50004 O'Brien \"Hollow\""_qs,
                       u"0002.99 50003 Cañon Springs"_qs, u"0005.29 50002 Eastbrook"_qs,
                       u"0006.91 50001 Northfield"_qs};
    // nextafter toward 0 gives the largest double below the distance, enough to drop Northfield
    // because the distance test includes its end.
    QTest::newRow("a hair short of it is not")
        << std::nextafter(toNorthfield, 0.0)
        << QStringList{u"0000.00 50000 Centerville"_qs, u"0001.48 50004 O'Brien \"Hollow\""_qs,
                       u"0002.99 50003 Cañon Springs"_qs, u"0005.29 50002 Eastbrook"_qs};
    // A row without coordinates never matches the box.
    QTest::newRow("104 miles")
        << 104.0
        << QStringList{u"0000.00 50000 Centerville"_qs, u"0001.48 50004 O'Brien \"Hollow\""_qs,
                       u"0002.99 50003 Cañon Springs"_qs, u"0005.29 50002 Eastbrook"_qs,
                       u"0006.91 50001 Northfield"_qs, u"0103.66 50005 Farview"_qs};
}

void TestRadiusSearch::search()
{
    QFETCH(double, radius);
    QFETCH(QStringList, expected);

    // The list starts as "stale" and must equal the expected list exactly, so RadiusSearch
    // replaces the contents instead of appending.
    QStringList results{u"stale"_qs};
    const auto n = geo::RadiusSearch(*m_db, u"50000"_qs, radius, results);
    QVERIFY(n);
    QCOMPARE(*n, expected.size());
    // The engine's order is not promised; the window sorts.
    results.sort();
    QCOMPARE(results, expected);
    for (const QString& entry : std::as_const(results))
        QCOMPARE(geo::entryZipCode(entry), entry.mid(8, 5));
}

// Strict bounds: a ZIP code exactly on the box edge is left out, even where (past one degree of
// longitude) its great-circle distance is within the radius.
void TestRadiusSearch::boxEdgeIsOutside()
{
    const double radius = 100.0;
    const geo::BoundingBox box = geo::radiusBox(40.0, -100.0, radius);
    // At 40 degrees north, the east bound for 100 miles lies more than one degree away, so a row
    // on that bound is still within 100 miles as the crow flies.
    const QString edge = fmt::general(box.maxLon);
    QVERIFY(m_db->exec(u"INSERT INTO ZipPro (ZipCode, MajorCity, State, Latitude, Longitude) "
                       "VALUES ('50006', 'Edgemont', 'KS', 40, "_qs +
                       edge + u")"_qs));
    // The shared fixture gets this row only for this test; the guard deletes it even when a check
    // below fails.
    const auto cleanup = qScopeGuard([&] { (void)m_db->exec(u"DELETE FROM ZipPro WHERE ZipCode = '50006'"_qs); });
    // Proves the row is within the radius by distance, so only the strict box bound can leave it
    // out.
    QVERIFY(geo::calcDistance(40.0, -100.0, 40.0, edge.toDouble()) <= radius);

    QStringList results;
    const auto n = geo::RadiusSearch(*m_db, u"50000"_qs, radius, results);
    QVERIFY(n);
    QVERIFY(!results.isEmpty());
    for (const QString& entry : std::as_const(results))
        QVERIFY2(geo::entryZipCode(entry) != u"50006"_qs, qPrintable(entry));
}

void TestRadiusSearch::referenceWithoutResult_data()
{
    QTest::addColumn<QString>("zip");
    QTest::newRow("not on file") << u"99999"_qs;
    QTest::newRow("no coordinates on file") << u"09001"_qs;
    QTest::newRow("letters") << u"abcde"_qs;
    QTest::newRow("quote in the text") << u"5000'"_qs;
}

void TestRadiusSearch::referenceWithoutResult()
{
    QFETCH(QString, zip);
    // No result is a success with count 0 that leaves the list as it was, unlike search(), where
    // the list is replaced.
    QStringList results{u"earlier"_qs};
    const auto n = geo::RadiusSearch(*m_db, zip, 50.0, results);
    QVERIFY2(n, n ? "" : qPrintable(n.error().description));
    QCOMPARE(*n, 0);
    QCOMPARE(results, QStringList{u"earlier"_qs});
}

void TestRadiusSearch::infiniteRadiusFails()
{
    QStringList results;
    const auto n = geo::RadiusSearch(*m_db, u"50000"_qs, std::numeric_limits<double>::infinity(), results);
    QVERIFY(!n);
    // An infinite radius fails with error number 6 and adds nothing to the list.
    QCOMPARE(n.error().number, 6);
    QVERIFY(results.isEmpty());
}

// Past 10000 miles the distance field is one digit wider; the entry is still taken apart right
// and sorts after the nearer ones.
void TestRadiusSearch::widenedEntries()
{
    QStringList results;
    const auto n = geo::RadiusSearch(*m_db, u"50000"_qs, 20000.0, results);
    QVERIFY(n);
    // entryLess sorts by distance, so the 8-character distance of the far station sorts last
    // rather than by text.
    std::sort(results.begin(), results.end(), geo::entryLess);
    QCOMPARE(results.first(), u"0000.00 50000 Centerville"_qs);
    const QString far = results.last();
    QVERIFY2(far.startsWith(u"12"_qs) && far.endsWith(u" 96999 Far Station"_qs), qPrintable(far));
    QCOMPARE(geo::entryZipCode(far), u"96999"_qs);
    QCOMPARE(geo::entryDistance(far).size(), 8);
    QCOMPARE(geo::entryDistance(results.first()), u"0000.00"_qs);

    // A radius beyond any distance on earth writes the bounds with exponents; the engine reads
    // them and the list is the same.
    QStringList everything;
    QVERIFY(geo::RadiusSearch(*m_db, u"50000"_qs, 1e300, everything));
    // 1e300 / 69.1 is about 1.447e298 degrees, so the latitude bound is written with the exponent
    // E+298.
    QVERIFY(geo::radiusQuery(geo::radiusBox(40.0, -100.0, 1e300)).contains(u"E+298"_qs));
    std::sort(everything.begin(), everything.end(), geo::entryLess);
    QCOMPARE(everything, results);
}

void TestRadiusSearch::militaryZipHasNoCoordinates()
{
    data::ZipLocation where;
    const auto found = data::GetZipLocation(*m_db, u"09001"_qs, where);
    // found must succeed and be true: 09001 is on file as APO with latitude 0, the row
    // referenceWithoutResult uses as a reference without coordinates.
    QVERIFY(found && *found);
    QCOMPARE(where.MajorCity, u"APO"_qs);
    QCOMPARE(where.Latitude, 0.0);
}

QTEST_GUILESS_MAIN(TestRadiusSearch)
#include "tst_radiussearch.moc"

// Rows that an index in memory could easily answer differently from the engine: codes and cities
// equal but for case (the columns compare without case, so the query keeps one of them), equal
// coordinates under different codes, integer and text coordinates, Null cities, a row on a box
// edge.
static const char* const kTrickyRows = R"(
CREATE TABLE ZipPro (ZipCode VARCHAR(5) COLLATE NOCASE, MajorCity VARCHAR(28) COLLATE NOCASE,
  State VARCHAR(2) COLLATE NOCASE, Latitude DOUBLE, Longitude DOUBLE);
CREATE INDEX ZipPro_ZipCode ON ZipPro(ZipCode);
CREATE INDEX ZipPro_LatLon ON ZipPro(Latitude, Longitude, ZipCode, MajorCity, State);
INSERT INTO ZipPro VALUES
  ('60000', 'Origin', 'KS', 40.0, -100.0),
  ('6000A', 'Lower', 'KS', 40.05, -100.0), ('6000a', 'LOWER', 'ks', 40.05, -100.0),
  ('6000a', 'Other', 'KS', 40.05, -100.0),
  ('60002', 'Twin', 'KS', 40.1, -100.1), ('60001', 'Twin', 'KS', 40.1, -100.1),
  ('60003', NULL, 'KS', 40.2, -100.0), ('60003', '', 'KS', 40.2, -100.0),
  ('60004', 'Whole', 'KS', 41, -100),
  ('60005', 'Text', 'KS', 'north', -100.0), ('60006', 'Nowhere', 'KS', NULL, -100.0),
  ('60000', 'Second row', 'KS', 45.0, -90.0),
  ('60007', 'Edge', 'KS', 40.0, -101.305261204153);
)";

void TestRadiusSearch::indexAnswersAsQuery_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<double>("radius");
    // The references include both cases of 6000a, a code not on file and one with a leading space.
    // Radius 69.1 puts 60004 (latitude 41) exactly on the north bound and 60007 exactly on the
    // west bound -101.305261204153.
    for (const char* zip : {"60000", "6000a", "6000A", "60001", "60003", "60004", "60005", "60006", "69999", " 60000"}) {
        for (double radius : {0.0, 3.5, 7.0, 69.1, 100.0, 2000.0})
            QTest::addRow("%s %g", zip, radius) << QString::fromLatin1(zip) << radius;
    }
}

void TestRadiusSearch::indexAnswersAsQuery()
{
    QFETCH(QString, zip);
    QFETCH(double, radius);
    // The tricky database is made once; later rows reuse it.
    if (!m_tricky) {
        auto made = TestEnv::databaseFromSql(m_env.tempPath() + QStringLiteral("tricky.db"),
                                             QString::fromUtf8(kTrickyRows));
        QVERIFY2(made, made ? "" : qPrintable(made.error().description));
        m_tricky = *made;
    }
    const data::DatabasePtr& db = m_tricky;
    // ZipIndex::of must succeed and give an index for this database before the two searches are
    // compared.
    auto index = geo::ZipIndex::of(*db);
    QVERIFY(index && *index);

    QStringList byIndex{u"stale"_qs};
    QStringList byQuery{u"stale"_qs};
    const auto n = geo::RadiusSearch(*db, zip, radius, byIndex);
    const auto m = geo::RadiusSearchByQuery(*db, zip, radius, byQuery);
    // Either both searches succeed or both fail, and a failure must carry the same error.
    QCOMPARE(n.has_value(), m.has_value());
    if (!n) {
        QCOMPARE(n.error(), m.error());
        return;
    }
    QCOMPARE(*n, *m);
    QCOMPARE(byIndex, byQuery); // the same entries in the same order
}

// Every radius the program offers, from a spread of references over the whole country.
void TestRadiusSearch::indexOnDefaultData()
{
    const QString dir = TestEnv::defaultDataDir();
    QVERIFY2(!dir.isEmpty(), "the default data has not been built");
    auto db = data::Database::open(dir + QStringLiteral("vellZipMaster.db"), data::Database::Mode::ReadOnly);
    QVERIFY(db);
    // rowid % 997 samples about one row in 997 across the file, giving references spread over the
    // whole data.
    auto codes = (*db)->query(QStringLiteral("select ZipCode from ZipPro where rowid % 997 = 0"));
    QVERIFY(codes && codes->RecordCount() > 30);
    int compared = 0;
    for (const auto& row : codes->rows()) {
        for (double radius : {1.0, 15.0, 100.0, 500.0}) {
            QStringList byIndex;
            QStringList byQuery;
            const auto n = geo::RadiusSearch(**db, row[0].toString(), radius, byIndex);
            const auto m = geo::RadiusSearchByQuery(**db, row[0].toString(), radius, byQuery);
            QVERIFY(n && m);
            if (byIndex != byQuery)
                QFAIL(qPrintable(row[0].toString() + QStringLiteral(" within ") + QString::number(radius)));
            // The total of over 10000 entries, checked below, keeps the comparison from passing on
            // near-empty results.
            compared += *n;
        }
    }
    QVERIFY(compared > 10000);
}

// A change through the same connection or a commit by another one is seen at the next search.
void TestRadiusSearch::indexFollowsChanges()
{
    const QString path = m_env.tempPath() + QStringLiteral("changing.db");
    auto db = TestEnv::databaseFromSql(path, QString::fromUtf8(kTrickyRows));
    QVERIFY(db);
    QStringList results;
    // At 1 mile only the reference itself is found.
    QCOMPARE(geo::RadiusSearch(**db, u"60000"_qs, 1.0, results).value_or(-1), 1);

    // 0.01 degree of latitude is about 0.69 miles, so moving 60004 to 40.01 brings it inside the
    // radius.
    QVERIFY((*db)->exec(QStringLiteral("update ZipPro set Latitude = 40.01 where ZipCode = '60004'")));
    QCOMPARE(geo::RadiusSearch(**db, u"60000"_qs, 1.0, results).value_or(-1), 2);

    auto other = data::Database::open(path);
    QVERIFY(other);
    QVERIFY((*other)->exec(QStringLiteral("delete from ZipPro where ZipCode = '60004'")));
    QCOMPARE(geo::RadiusSearch(**db, u"60000"_qs, 1.0, results).value_or(-1), 1);
    // The reference itself moves next to the two 6000A rows.
    QVERIFY((*other)->exec(QStringLiteral("update ZipPro set Latitude = 40.05 where ZipCode = '60000'")));
    // The count of 3 is the reference, one of the two 6000A/6000a rows that differ only by case
    // (merged without case), and 6000a Other.
    QCOMPARE(geo::RadiusSearch(**db, u"60000"_qs, 1.0, results).value_or(-1), 3);
}

// The entry writes its distance without the general picture code where it safely can: it must
// give the picture's text for every distance, those a hair from half a hundredth above all.
void TestRadiusSearch::entryDistanceAsPicture()
{
    const QString tail = u"89501 Reno"_qs;
    // 9999.995 lies at the point where rounding would carry the distance into five integer digits;
    // 12000.5 already has five.
    std::vector<double> distances = {0.0, 0.004999999, 0.005, 1.005, 2.675, 9999.99, 9999.994999, 9999.995, 12000.5};
    for (int i = 0; i < 200000; ++i)
        distances.push_back(static_cast<double>(i) * 0.0499997);
    for (int cents = 0; cents < 100000; cents += 7) {
        // Every seventh point half-way between hundredths up to 999.995, each tried exactly and
        // nudged by 1e-9 and 1e-12 either way.
        const double half = (cents + 0.5) / 100.0;
        for (double nudge : {-1e-9, -1e-12, 0.0, 1e-12, 1e-9})
            distances.push_back(half + nudge);
    }
    for (double d : distances) {
        const QString expected = fmt::picture(d, u"0000.00 ") + tail;
        if (geo::radiusEntry(d, tail) != expected)
            QFAIL(qPrintable(QString::number(d, 'g', 17) + u" gives "_qs + geo::radiusEntry(d, tail)));
    }
}
