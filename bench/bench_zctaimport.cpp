/*
 * Generates a shapefile of 10,000 ZCTA polygons and zips its three parts. It then times loading
 * the same geometry into a fresh SQLite table three ways: a bare prepared-insert baseline from
 * memory, ZctaImport from the .shp, and ZctaImport from the .zip. Each figure is the median of
 * kRuns runs. The printout gives rows per second and each import's time as a ratio to the
 * baseline, and every load targets the same ShapeQry schema in kTable.
 */
#include "Bench.h"

#include "core/common/Job.h"
#include "core/data/Database.h"
#include "core/zcta/ZctaImport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace vz;

constexpr int kPolygons = 10000;
constexpr int kRingPoints = 40; // a ring's points, the closing repeat not counted
// With three runs, the median is the second-fastest.
constexpr int kRuns = 3;

struct Point
{
    double lon;
    double lat;
};

/// The rings of the generated file: ZCTA i is a 40-gon around a grid point, every tenth with a
/// second part, so the file has about 11,000 rings.
std::vector<std::vector<std::vector<Point>>> makeShapes()
{
    // The polygons sit on a 100 by 100 grid with 0.1-degree spacing starting at (-120, 30). For
    // example, i = 205 is centred at (-119.5, 30.2). Every i divisible by 10 gets a second ring
    // shifted 0.05 east, so the 1000 extra rings make 11,000 in all, each with a 0.04-degree
    // radius.
    std::vector<std::vector<std::vector<Point>>> shapes(kPolygons);
    for (int i = 0; i < kPolygons; ++i) {
        const double cx = -120.0 + (i % 100) * 0.1;
        const double cy = 30.0 + (i / 100) * 0.1;
        const int parts = i % 10 == 0 ? 2 : 1;
        for (int p = 0; p < parts; ++p) {
            std::vector<Point> ring;
            for (int k = 0; k < kRingPoints; ++k) {
                const double a = -2 * 3.141592653589793 * k / kRingPoints; // clockwise, as shapefiles store it
                ring.push_back({cx + p * 0.05 + 0.04 * std::cos(a), cy + 0.04 * std::sin(a)});
            }
            shapes[std::size_t(i)].push_back(std::move(ring));
        }
    }
    return shapes;
}

// For each polygon it concatenates the rings' points into xs and ys, with starts marking each
// ring's first index. It appends the first point again to close the ring, giving 41 vertices. It
// stops at the first failure and closes both handles that opened.
bool writeShapefile(const QString& base, const std::vector<std::vector<std::vector<Point>>>& shapes)
{
    const QByteArray name = QFile::encodeName(base);
    SHPHandle shp = SHPCreate(name.constData(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(name.constData());
    bool ok = shp && dbf && DBFAddField(dbf, "ZCTA5CE20", FTString, 5, 0) == 0;
    for (std::size_t i = 0; ok && i < shapes.size(); ++i) {
        std::vector<double> xs, ys;
        std::vector<int> starts;
        for (const auto& ring : shapes[i]) {
            starts.push_back(int(xs.size()));
            for (const Point& p : ring) {
                xs.push_back(p.lon);
                ys.push_back(p.lat);
            }
            xs.push_back(ring.front().lon);
            ys.push_back(ring.front().lat);
        }
        SHPObject* o = SHPCreateObject(SHPT_POLYGON, -1, int(starts.size()), starts.data(), nullptr, int(xs.size()),
                                       xs.data(), ys.data(), nullptr, nullptr);
        const int index = SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        // The DBF key is i + 1 padded to five digits, so i = 41 gives "00042". bareInsert computes
        // the same key.
        const QByteArray zip = QByteArray::number(qulonglong(i + 1)).rightJustified(5, '0');
        // shapelib's DBF write returns nonzero on success, so that value is used directly as a
        // truth value.
        ok = index >= 0 && DBFWriteStringAttribute(dbf, index, 0, zip.constData());
    }
    if (shp)
        SHPClose(shp);
    if (dbf)
        DBFClose(dbf);
    return ok;
}

// Creates or truncates the archive and adds the .shp, .shx and .dbf files under fixed member
// names. libzip owns a source only after a successful add, so the source is freed here only on
// failure, and the archive is discarded.
bool zipFiles(const QString& zipPath, const QString& base)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const QByteArray file = QFile::encodeName(base + QLatin1String(ext));
        zip_source_t* source = zip_source_file(archive, file.constData(), 0, -1);
        const QByteArray member = QByteArray("tl_2020_us_zcta520") + ext;
        if (!source || zip_file_add(archive, member.constData(), source, ZIP_FL_OVERWRITE) < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// The ShapeQry schema used by both the baseline and importOnce, so both write into an identical
// table.
const char kTable[] = "CREATE TABLE ShapeQry (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), Area INTEGER, "
                      "Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE)";

/// The baseline: the same rows from memory through the bare C API, one prepared insert in one
/// transaction, the index built after the load as the import builds it.
bool bareInsert(const QString& path, const std::vector<std::vector<std::vector<Point>>>& shapes)
{
    // The old database is removed first, so each run starts from an empty file.
    QFile::remove(path);
    sqlite3* db = nullptr;
    // sqlite3_open can return a handle even when it fails, so that handle is closed before
    // returning.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, kTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO ShapeQry VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr) ==
                   SQLITE_OK;
    for (std::size_t i = 0; ok && i < shapes.size(); ++i) {
        const QByteArray zip = QByteArray::number(qulonglong(i + 1)).rightJustified(5, '0');
        int area = 0;
        for (const auto& ring : shapes[i]) {
            ++area;
            for (std::size_t k = 0; ok && k < ring.size(); ++k) {
                // All six parameters are rebound for every row. State is NULL, Area is the 1-based
                // ring within the ZCTA, and Seq is the 1-based point. The closing repeat is not
                // inserted, so 11,000 rings at 40 points give 440,000 rows.
                sqlite3_bind_text(insert, 1, zip.constData(), 5, SQLITE_STATIC);
                sqlite3_bind_null(insert, 2);
                sqlite3_bind_int(insert, 3, area);
                sqlite3_bind_int(insert, 4, int(k + 1));
                sqlite3_bind_double(insert, 5, ring[k].lat);
                sqlite3_bind_double(insert, 6, ring[k].lon);
                ok = sqlite3_step(insert) == SQLITE_DONE;
                sqlite3_reset(insert);
            }
        }
    }
    sqlite3_finalize(insert);
    // The index is built after the load and before COMMIT, so it is built inside the timed
    // transaction.
    ok = ok &&
         sqlite3_exec(db, "CREATE INDEX ShapeQry_ZipCode_Area_Seq ON ShapeQry (ZipCode, Area, Seq)", nullptr, nullptr,
                      nullptr) == SQLITE_OK &&
         sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

/// One import into a fresh database; rows written, or -1.
qint64 importOnce(const QString& file, const QString& dbPath)
{
    QFile::remove(dbPath);
    auto db = data::Database::create(dbPath);
    if (!db || !(*db)->exec(QString::fromLatin1(kTable)))
        return -1;
    auto result = zcta::ZctaImport::run(file, **db, {}, JobControl());
    return result ? result->rows : -1;
}

// Stops at the first failed run and returns -1. Otherwise it returns the middle value of the
// sorted times.
double medianMs(const std::function<bool()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        if (!run())
            return -1;
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void benchZctaImport()
{
    QTemporaryDir dir;
    const auto shapes = makeShapes();
    const QString base = dir.filePath(QStringLiteral("zcta"));
    const QString zipPath = dir.filePath(QStringLiteral("zcta.zip"));
    if (!writeShapefile(base, shapes) || !zipFiles(zipPath, base)) {
        std::printf("zcta import: cannot write the generated shapefile\n");
        return;
    }
    const QString dbPath = dir.filePath(QStringLiteral("geo.db"));
    qint64 rows = 0;
    const double bareMs = medianMs([&] { return bareInsert(dbPath, shapes); });
    // The .shp runs set rows and must produce at least one.
    const double shpMs = medianMs([&] { return (rows = importOnce(base + QStringLiteral(".shp"), dbPath)) > 0; });
    // The .zip runs must yield exactly the row count from the .shp runs, or they count as failed.
    const double zipMs = medianMs([&] { return importOnce(zipPath, dbPath) == rows; });
    if (bareMs <= 0 || shpMs <= 0 || zipMs <= 0) {
        std::printf("zcta import: a run failed\n");
        return;
    }
    std::printf("zcta import: %d polygons, %lld rows\n", kPolygons, static_cast<long long>(rows));
    // The baseline's rows per second also uses the import's row count, so the three rates are per
    // the same number of rows.
    std::printf("  baseline bare C-API insert of the rows from memory: %8.1f ms  %9.0f rows/s\n", bareMs,
                double(rows) / bareMs * 1000.0);
    std::printf("  import from .shp:                                   %8.1f ms  %9.0f rows/s  ratio %.2f\n", shpMs,
                double(rows) / shpMs * 1000.0, shpMs / bareMs);
    std::printf("  import from .zip (read in place):                   %8.1f ms  %9.0f rows/s  ratio %.2f\n", zipMs,
                double(rows) / zipMs * 1000.0, zipMs / bareMs);
}

} // namespace

VZ_BENCH(zcta_import, benchZctaImport)
