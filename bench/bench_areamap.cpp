/*
 * Benchmarks the area-map component on the default data. It opens the master database, finds or
 * builds a geography database that holds approximate ZIP areas, and reads the base layer once.
 * Then, for two ZIP lists, it times the component's whole path: writing the work file, importing
 * the outlines, showing the set and rendering. It sets that against a plain QPainter fill of the
 * same projected polygons. benchAreaMap drives the run, geographyWithAreas supplies the geography,
 * and benchCase times each list and prints one line. Each figure is the middle of the sorted run
 * times, in milliseconds.
 */
#include "Bench.h"

#include "core/areamaps/AreaMap.h"
#include "core/areamaps/BaseLayer.h"
#include "core/areamaps/MapRenderer.h"
#include "core/areamaps/TerritoryImport.h"
#include "core/data/Database.h"
#include "core/geo/RadiusSearch.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vz::data::Database;
using vz::data::DatabasePtr;

double msSince(Clock::time_point start)
{
    // Uses the steady clock, so changes to the wall clock cannot skew a figure, and converts the
    // span to fractional milliseconds.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the callable runs times and returns the middle of the sorted times. For runs = 9 that is
// element 4, the fifth fastest, so a single slow outlier cannot move it. Expects runs of at least
// one.
template <typename F> double medianMs(int runs, F&& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    // With an even count, for example 4 times, size / 2 = 2 picks the upper of the two middle
    // values instead of averaging them.
    return times[times.size() / 2];
}

// The default data ships approximate areas once they are built; until then the bench makes
// stand-ins of the same shape (a 24-point ring of about a mile around each centre) in a copy.
DatabasePtr geographyWithAreas(const QString& dataFolder, Database& master, const QTemporaryDir& dir)
{
    // The shipped geography is used as it is when it already has the approximate-area table. It is
    // opened read-only, so this path never writes to the default data.
    auto real = Database::open(dataFolder + QStringLiteral("vellZipGeography.db"), Database::Mode::ReadOnly);
    if (real && (*real)->hasTable(vz::areamaps::kApproxTable))
        return *real;
    // Otherwise a fresh database is built in the temporary directory. The caller's dir must stay
    // alive for as long as the returned database is in use.
    auto made = Database::create(dir.path() + QStringLiteral("/geo.db"));
    if (!made)
        return nullptr;
    DatabasePtr db = *made;
    (void)db->exec(QStringLiteral("CREATE TABLE ShapeQry (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), Area "
                                  "INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE);"
                                  "CREATE TABLE ZipAreaApprox (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), "
                                  "Area INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE);"
                                  "CREATE INDEX ZipAreaApprox_ZipCode_Area_Seq ON ZipAreaApprox (ZipCode, Area, Seq);"
                                  "CREATE INDEX ShapeQry_ZipCode_Area_Seq ON ShapeQry (ZipCode, Area, Seq);"));
    // Each ZIP with a known centre gets one ring. Rows whose Latitude is 0 have no position and
    // are left out.
    auto rows = master.query(QStringLiteral("select ZipCode, State, Latitude, Longitude from ZipPro where Latitude <> 0"));
    if (!rows)
        return nullptr;
    (void)db->exec(QStringLiteral("BEGIN"));
    for (const auto& row : rows->rows()) {
        const double lat = row[2].toDouble();
        const double lon = row[3].toDouble();
        for (int i = 0; i < 24; ++i) {
            // The angle steps 15 degrees at a time. The latitude offset of 0.015 degrees is about
            // 1.04 miles (69 mi per degree). The longitude offset of 0.019 degrees is about a mile
            // near 40° N, where a degree of longitude is about 53 miles. Seq runs from 1 to 24 and
            // Area is always 1, so each ZIP has exactly one ring.
            const double a = i * 2.0 * std::numbers::pi / 24.0;
            (void)db->query(QStringLiteral("insert into ZipAreaApprox values (?, ?, 1, ?, ?, ?)"),
                            {row[0], row[1], i + 1, lat + 0.015 * std::sin(a), lon + 0.019 * std::cos(a)});
        }
    }
    (void)db->exec(QStringLiteral("COMMIT"));
    // If the real geography opened but lacked the area table, the shapes loaded from it are passed
    // to BaseShapes::keep on the new database, so state and county outlines are still available.
    if (real)
        if (auto shapes = vz::areamaps::BaseShapes::load(**real))
            vz::areamaps::BaseShapes::keep(*db, *shapes);
    return db;
}

// Times one ZIP list through the component and against a bare QPainter baseline, then prints a
// single report line.
void benchCase(const char* label, const QStringList& zips, Database& geo, const vz::areamaps::BaseLayer& base,
               const QString& workFile)
{
    // A fixed 1000×750 view keeps the figures of both lists comparable.
    const QSize size(1000, 750);
    // The component's whole path: work file, import of each ZIP's outline, show, draw.
    vz::areamaps::AreaMap map;
    map.setViewSize(QSizeF(size));
    std::vector<double> imports;
    // Each of the 9 runs rewrites the work file, imports it, clears the map, shows the new set and
    // renders it. The file write plus the import is also recorded on its own inside the run.
    const double component = medianMs(9, [&] {
        const auto start = Clock::now();
        (void)vz::areamaps::writeTerritoryFile(workFile, zips);
        auto set = vz::areamaps::importTerritoryFile(geo, workFile);
        imports.push_back(msSince(start));
        // Data sets are numbered from 1. Deleting from the highest index down keeps the lower
        // indices valid while the sets are removed.
        for (int i = map.dataSetCount(); i >= 1; --i)
            map.deleteDataSet(i);
        // A failed import leaves the map empty, so only the render is timed in that run.
        if (set)
            map.showDataSet(map.addDataSet(std::move(*set)));
        const QImage image = vz::areamaps::renderMapImage(size, map, base);
        (void)image.constBits();
    });
    // The import times were gathered inside the 9 component runs, so their median covers the same
    // runs.
    std::sort(imports.begin(), imports.end());
    const double importMs = imports[imports.size() / 2];
    // After the loop the map still shows the last imported set, so this times rendering alone.
    // drawAreasOnly passes an empty base layer to separate out the base layer's cost.
    const double drawOnly = medianMs(9, [&] { (void)vz::areamaps::renderMapImage(size, map, base).constBits(); });
    const double drawAreasOnly = medianMs(9, [&] { (void)vz::areamaps::renderMapImage(size, map, {}).constBits(); });

    // Baseline: QPainter filling and outlining the same polygons, already projected, nothing else.
    std::vector<QPolygonF> polygons;
    // The polygons are projected once, outside the timing, with the same view the map uses, so
    // bare measures only QPainter's work.
    const vz::areamaps::MapView view = map.view(QSizeF(size));
    for (const auto& set : map.dataSets())
        for (const auto& t : set.territories)
            for (const QPolygonF& ring : t.rings)
                polygons.push_back(view.transform().map(ring));
    // Same pen width and a translucent fill with antialiasing, as a plain stand-alone fill of the
    // same rings on a white image.
    const double bare = medianMs(9, [&] {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(image.rect(), Qt::white);
        p.setPen(QPen(Qt::darkGray, 1.2));
        p.setBrush(QColor(0x8E, 0xC5, 0xE8, 170));
        for (const QPolygonF& polygon : polygons)
            p.drawPolygon(polygon);
        p.end();
        (void)image.constBits();
    });
    // Counts territories across all sets. This is printed as the ZIPs that have areas and can be
    // smaller than the list when some ZIPs have no outline.
    int territories = 0;
    for (const auto& set : map.dataSets())
        territories += static_cast<int>(set.territories.size());
    // The ratios divide by the bare time. For example, drawing in 30 ms against 10 ms bare prints
    // 3.0.
    std::printf("area map %s: %lld ZIPs (%d with areas), altitude %.1f mi | component (work file, import, draw) "
                "%.1f ms, of which import %.1f ms, drawing %.1f ms (%.1f ms without the base layer) | bare QPainter fill of the same polygons %.1f ms "
                "| drawing / bare %.1f, whole / bare %.1f\n",
                label, static_cast<long long>(zips.size()), territories, map.altitude(), component, importMs, drawOnly,
                drawAreasOnly, bare, drawOnly / bare, component / bare);
}

void benchAreaMap()
{
    // The separator is appended because the database files are then added by bare name.
    const QString folder = benchLocations().defaultDataFolder + QStringLiteral("/");
    auto master = Database::open(folder + QStringLiteral("vellZipMaster.db"), Database::Mode::ReadOnly);
    if (!master) {
        std::printf("area map: cannot open the default data in %s\n", qPrintable(folder));
        return;
    }
    // The directory lives until the function returns, so the geography copy and the work file stay
    // valid through both cases.
    QTemporaryDir dir;
    DatabasePtr geo = geographyWithAreas(folder, **master, dir);
    if (!geo) {
        std::printf("area map: no geography database\n");
        return;
    }
    vz::areamaps::BaseLayer base;
    // The load time covers reading both the state/county shapes and the ZIP centres.
    const auto loadStart = Clock::now();
    if (auto shapes = vz::areamaps::BaseShapes::of(*geo))
        base.shapes = *shapes;
    if (auto centres = vz::areamaps::ZipCentres::of(**master))
        base.centres = *centres;
    std::printf("area map: base layer read once in %.0f ms (%zu state rings, %zu county rings, %zu ZIP centres)\n",
                msSince(loadStart), base.shapes ? base.shapes->states.size() : 0,
                base.shapes ? base.shapes->counties.size() : 0, base.centres ? base.centres->centres.size() : 0);

    const QString workFile = dir.path() + QStringLiteral("/work.txt");
    QStringList threeDigit;
    // All ZIPs beginning with 100, one three-digit area, give the first case.
    if (auto rows = (*master)->query(QStringLiteral("select distinct ZipCode from ZipPro where ZipCode Like '100%'")))
        for (const auto& row : rows->rows())
            threeDigit.append(row[0].toString());
    benchCase("3-digit 100", threeDigit, *geo, base, workFile);

    QStringList entries;
    (void)vz::geo::RadiusSearch(**master, QStringLiteral("10001"), 15.0, entries);
    QStringList nearby;
    for (const QString& entry : entries)
        nearby.append(vz::geo::entryZipCode(entry));
    benchCase("nearby 10001", nearby, *geo, base, workFile);
}

} // namespace

// Registers the case under the name areamap, so an argument containing that text selects it.
VZ_BENCH(areamap, benchAreaMap)
