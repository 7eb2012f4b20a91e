#include "core/geo/RadiusSearch.h"

#include "TestEnv.h"
#include "core/common/Formats.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"
#include "core/geo/Geodesy.h"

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

private:
    TestEnv m_env;
    data::DatabasePtr m_db;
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

    QCOMPARE(geo::radiusQuery(geo::radiusBox(latitude, longitude, radius)),
             QStringLiteral("Select DISTINCT ZipPro.ZipCode, ZipPro.MajorCity, ZipPro.State, ZipPro.Latitude, "
                            "ZipPro.Longitude from ZipPro where ") +
                 where);
}

void TestRadiusSearch::search_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<QStringList>("expected");

    const double toNorthfield = geo::calcDistance(40.0, -100.0, 40.1, -100.0);

    QTest::newRow("a tiny radius keeps the reference") << 0.001 << QStringList{u"0000.00 50000 Centerville"_qs};
    QTest::newRow("3 miles") << 3.0
                             << QStringList{u"0000.00 50000 Centerville"_qs, u"0001.48 50004 O'Brien \"Hollow\""_qs,
                                            u"0002.99 50003 Cañon Springs"_qs};
    QTest::newRow("exactly at the radius is inside")
        << toNorthfield
        << QStringList{u"0000.00 50000 Centerville"_qs, u"0001.48 50004 O'Brien \"Hollow\""_qs,
                       u"0002.99 50003 Cañon Springs"_qs, u"0005.29 50002 Eastbrook"_qs,
                       u"0006.91 50001 Northfield"_qs};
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
    const QString edge = fmt::general(box.maxLon);
    QVERIFY(m_db->exec(u"INSERT INTO ZipPro (ZipCode, MajorCity, State, Latitude, Longitude) "
                       "VALUES ('50006', 'Edgemont', 'KS', 40, "_qs +
                       edge + u")"_qs));
    const auto cleanup = qScopeGuard([&] { (void)m_db->exec(u"DELETE FROM ZipPro WHERE ZipCode = '50006'"_qs); });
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
    QVERIFY(geo::radiusQuery(geo::radiusBox(40.0, -100.0, 1e300)).contains(u"E+298"_qs));
    std::sort(everything.begin(), everything.end(), geo::entryLess);
    QCOMPARE(everything, results);
}

void TestRadiusSearch::militaryZipHasNoCoordinates()
{
    data::ZipLocation where;
    const auto found = data::GetZipLocation(*m_db, u"09001"_qs, where);
    QVERIFY(found && *found);
    QCOMPARE(where.MajorCity, u"APO"_qs);
    QCOMPARE(where.Latitude, 0.0);
}

QTEST_GUILESS_MAIN(TestRadiusSearch)
#include "tst_radiussearch.moc"
