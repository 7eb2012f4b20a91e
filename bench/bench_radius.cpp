/*
 * Measures the radius search and its export on the default ZIP database, opened read-only, against
 * simpler baselines. The baselines are the bare box query through Database::query and through the
 * SQLite C API, an in-memory latitude-sorted search, an external Node script and a hand-written
 * export loop. benchRadius opens the database, picks about 200 reference ZIP codes spread over it
 * and warms the page cache with one pass of searches. It then calls each figure function in turn.
 * Most comparisons alternate which side runs first, per reference or per round, so that caching
 * and machine load affect both sides alike, and they report medians or per-call means.
 */
#include "Bench.h"

#include "core/app/AppFolder.h"
#include "core/common/Job.h"
#include "core/common/MessageSink.h"
#include "core/data/Connections.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"
#include "core/data/ZipLookup.h"
#include "core/geo/Geodesy.h"
#include "core/geo/RadiusExport.h"
#include "core/geo/RadiusSearch.h"
#include "core/geo/VectorState.h"
#include "core/geo/ZipIndex.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListView>
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed milliseconds from start to now, as a fractional value.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class SilentSink : public vz::MessageSink
{
public:
    int messageBox(const QString& text, const QString&, int) override
    {
        // Keeps the last message text and answers every box with Ok.
        last = text;
        return vz::msganswer::Ok;
    }
    QString last;
};

struct Reference
{
    QString zip;
    double latitude;
    double longitude;
};

// Every n-th ZIP code with coordinates, so the references spread over the whole country.
std::vector<Reference> spreadOfReferences(vz::data::Database& db, int wanted)
{
    std::vector<Reference> refs;
    auto rs = db.query(QStringLiteral("select ZipCode, Latitude, Longitude from ZipPro where Latitude is not null "
                                      "and Longitude is not null order by ZipCode"));
    if (!rs || rs->RecordCount() == 0)
        return refs;
    // The integer step yields about wanted references. With 40,000 rows and 200 wanted, the step
    // is 200 and rows 0, 200, ..., 39,800 are taken. With fewer rows than wanted the step is 1 and
    // every row is used.
    const int step = std::max(1, rs->RecordCount() / wanted);
    for (int i = 0; i < rs->RecordCount(); i += step)
        refs.push_back({rs->value(i, 0).toString(), rs->value(i, 1).toDouble(), rs->value(i, 2).toDouble()});
    return refs;
}

// The box query through the engine alone: prepare, step every row, read the five columns.
int rawQueryRows(sqlite3* handle, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Returns -1 when the statement cannot be prepared, which keeps a failed query apart from one
    // that returns zero rows.
    if (sqlite3_prepare_v2(handle, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) != SQLITE_OK)
        return -1;
    int rows = 0;
    // Each column is read and discarded, so the count includes the engine's column conversion and
    // not just stepping.
    while (sqlite3_step(st) == SQLITE_ROW) {
        (void)sqlite3_column_text(st, 0);
        (void)sqlite3_column_text(st, 1);
        (void)sqlite3_column_text(st, 2);
        (void)sqlite3_column_double(st, 3);
        (void)sqlite3_column_double(st, 4);
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes its argument by value, so sorting leaves the caller's vector untouched. Empty input
    // gives 0.0, and an even count picks the upper middle value.
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The floor: every centre in one latitude-sorted array, read once, and a binary search over it;
// no index checks, no engine, no duplicate removal. It builds the same entries.
class FloorSearch
{
public:
    explicit FloorSearch(vz::data::Database& db)
    {
        // Rows come ordered by latitude, so m_lat is sorted for the binary searches, and m_places
        // holds the rest of each row at the same index.
        auto rs = db.query(QStringLiteral("select ZipCode, MajorCity, Latitude, Longitude from ZipPro where Latitude "
                                          "is not null and Longitude is not null order by Latitude"));
        if (!rs)
            return;
        for (const auto& row : rs->rows()) {
            m_lat.push_back(row[2].toDouble());
            m_places.push_back({row[3].toDouble(), row[0].toString(), row[1].toString()});
            // A ZIP code on several rows keeps the first row met, which is the one with the lowest
            // latitude.
            if (!m_origin.contains(row[0].toString()))
                m_origin.insert(row[0].toString(), {row[2].toDouble(), row[3].toDouble()});
        }
    }

    int search(const QString& zip, double radius, QStringList& out) const
    {
        const auto origin = m_origin.constFind(zip);
        // An unknown ZIP code yields zero results and leaves out unchanged.
        if (origin == m_origin.cend())
            return 0;
        // The box narrows the candidates cheaply, and DistanceFrom then measures the exact
        // distance for those left.
        const vz::geo::BoundingBox box = vz::geo::radiusBox(origin->first, origin->second, radius);
        const vz::geo::DistanceFrom from(origin->first, origin->second);
        QStringList entries;
        // upper_bound and lower_bound keep only latitudes strictly inside the box. A centre
        // exactly on minLat or maxLat is skipped, just as one exactly on either longitude edge is
        // skipped below.
        const auto first = std::upper_bound(m_lat.begin(), m_lat.end(), box.minLat);
        const auto last = std::lower_bound(first, m_lat.end(), box.maxLat);
        for (auto it = first; it != last; ++it) {
            // The iterator's offset into m_lat is the index of the matching place.
            const Place& p = m_places[static_cast<std::size_t>(it - m_lat.begin())];
            if (p.lon >= box.maxLon || p.lon <= box.minLon)
                continue;
            const double d = from.to(*it, p.lon);
            if (d <= radius)
                entries.append(vz::geo::radiusEntry(d, p.zip, p.city));
        }
        // out is replaced only after the scan, and it receives just the entries within the radius.
        out = std::move(entries);
        return static_cast<int>(out.size());
    }

private:
    struct Place
    {
        double lon;
        QString zip;
        QString city;
    };
    std::vector<double> m_lat;
    std::vector<Place> m_places;
    QHash<QString, std::pair<double, double>> m_origin;
};

// The project's search against the floor, taking turns per reference.
void floorFigures(vz::data::Database& db, const FloorSearch& floor, const std::vector<Reference>& refs,
                  double radius)
{
    constexpr int kRounds = 5;
    std::vector<double> ours;
    std::vector<double> bare;
    long long found = 0;
    QStringList results;
    for (int round = 0; round < kRounds; ++round) {
        double oursMs = 0.0;
        double floorMs = 0.0;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const auto runOurs = [&] {
                const auto start = Clock::now();
                // value_or(0) counts a failed search as zero found.
                found += vz::geo::RadiusSearch(db, refs[i].zip, radius, results).value_or(0);
                oursMs += msSince(start);
            };
            const auto runFloor = [&] {
                const auto start = Clock::now();
                (void)floor.search(refs[i].zip, radius, results);
                floorMs += msSince(start);
            };
            // On even sums of round and index the project's search goes first, and on odd sums the
            // floor does. This changes every time which side benefits from warm caches.
            if ((round + static_cast<int>(i)) % 2 == 0) {
                runOurs();
                runFloor();
            } else {
                runFloor();
                runOurs();
            }
        }
        // Each round gives one mean per search. The round means are sorted, and the middle one is
        // reported with the fastest and slowest as its range.
        ours.push_back(oursMs / static_cast<double>(refs.size()));
        bare.push_back(floorMs / static_cast<double>(refs.size()));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    const double o = ours[ours.size() / 2];
    const double f = bare[bare.size() / 2];
    std::printf("RadiusSearch %3.0f miles: %.4f ms/search [%.4f..%.4f], %.1f found | in-memory floor %.4f ms "
                "[%.4f..%.4f] | search / floor %.2f (aim <= 3)\n",
                radius, o, ours.front(), ours.back(),
                static_cast<double>(found) / (kRounds * static_cast<double>(refs.size())), f, bare.front(),
                bare.back(), o / f);
}

// The calculator's Compute at a radius: the search, then the list sorted once and shown in a list
// view of the window's size, painted; next to the search alone.
void computeFigures(vz::data::Database& db, const QString& zip, double radius)
{
    QListView view;
    view.setUniformItemSizes(true);
    // A shown list view at a fixed size makes the repaint draw real rows. Uniform item sizes spare
    // the view from measuring each row.
    view.resize(420, 160);
    QStringListModel model;
    view.setModel(&model);
    view.show();
    constexpr int kRounds = 9;
    std::vector<double> search;
    std::vector<double> compute;
    QStringList results;
    int n = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The first timing covers the search alone.
        auto start = Clock::now();
        n = vz::geo::RadiusSearch(db, zip, radius, results).value_or(0);
        search.push_back(msSince(start));

        // The model is cleared and painted empty before the timer starts, so every round fills the
        // view from empty.
        model.setStringList({});
        // repaint paints at once rather than scheduling a paint, so the painting is done and, in
        // the second timing, falls inside it.
        view.repaint();
        start = Clock::now();
        n = vz::geo::RadiusSearch(db, zip, radius, results).value_or(0);
        // The sort is part of the Compute timing, but not of the search-alone timing.
        vz::geo::sortEntries(results);
        model.setStringList(results);
        view.repaint();
        compute.push_back(msSince(start));
    }
    const double s = median(search);
    const double c = median(compute);
    std::printf("Compute %s %.0f miles (%d entries), with painting: %.2f ms | core search alone %.2f ms | "
                "compute / search %.2f (aim <= 1.5)\n",
                qPrintable(zip), radius, n, c, s, c / s);
}

// The npm package "zipcodes" (a full scan in Node) over the same references, when scripts/bench
// has unpacked it: its per-search median next to ours.
void npmFigures(vz::data::Database& db, const std::vector<Reference>& refs)
{
    const QString package = qEnvironmentVariable("VZ_NPM_ZIPCODES");
    const QString script = qEnvironmentVariable("VZ_NPM_RADIUS_SCRIPT");
    // Both environment variables must be set, or the comparison is skipped with a note.
    if (package.isEmpty() || script.isEmpty()) {
        std::printf("npm zipcodes: not set up (run scripts/bench)\n");
        return;
    }
    QStringList zips;
    for (const Reference& r : refs)
        zips.append(r.zip);
    for (double radius : {1.0, 15.0, 100.0, 500.0}) {
        QProcess node;
        // The script receives the package location, the radius and every reference ZIP code joined
        // by commas. Its standard output is read as its per-search milliseconds.
        node.start(QStringLiteral("node"), {script, package, QString::number(radius), zips.join(QLatin1Char(','))});
        // A run that takes longer than 120 seconds or exits non-zero ends the whole comparison,
        // including any remaining radii.
        if (!node.waitForFinished(120000) || node.exitCode() != 0) {
            std::printf("npm zipcodes: node failed: %s\n", node.readAllStandardError().constData());
            return;
        }
        // Output that is not a number parses as 0.
        const double npmMs = QString::fromLatin1(node.readAllStandardOutput()).trimmed().toDouble();
        std::vector<double> ours;
        QStringList results;
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            for (const Reference& r : refs)
                (void)vz::geo::RadiusSearch(db, r.zip, radius, results);
            ours.push_back(msSince(start) / static_cast<double>(refs.size()));
        }
        const double o = median(ours);
        std::printf("vs npm zipcodes %3.0f miles: ours %.4f ms/search | zipcodes.radius %.4f ms | npm / ours %.1f "
                    "(aim >= %d)\n",
                    radius, o, npmMs, npmMs / o, radius <= 100.0 ? 10 : 5);
    }
}

// Search and bare query alternate per reference, so a busy machine slows both alike.
void searchFigures(vz::data::Database& db, const std::vector<Reference>& refs, double radius)
{
    constexpr int kRounds = 5;
    std::vector<QString> queries;
    for (const Reference& r : refs)
        queries.push_back(vz::geo::radiusQuery(vz::geo::radiusBox(r.latitude, r.longitude, radius)));

    double searchMs = 0.0;
    double bareMs = 0.0;
    double rawMs = 0.0;
    long long found = 0;
    long long candidates = 0;
    QStringList results;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < refs.size(); ++i) {
            // Whichever runs second finds the box query prepared; take turns.
            const auto search = [&] {
                const auto start = Clock::now();
                auto n = vz::geo::RadiusSearch(db, refs[i].zip, radius, results);
                searchMs += msSince(start);
                found += n.value_or(0);
            };
            const auto bare = [&] {
                const auto start = Clock::now();
                auto rs = db.query(queries[i]);
                bareMs += msSince(start);
                // A failed query adds no candidates.
                candidates += rs ? rs->RecordCount() : 0;
            };
            if ((round + static_cast<int>(i)) % 2 == 0) {
                search();
                bare();
            } else {
                bare();
                search();
            }
            // The C-API run always comes third, after both other runs have used the same box
            // query.
            const auto start = Clock::now();
            (void)rawQueryRows(db.handle(), queries[i]);
            rawMs += msSince(start);
        }
    }
    // Totals are divided by rounds times references to give per-search means. The last ratio
    // divides the two totals directly.
    const double count = static_cast<double>(kRounds) * static_cast<double>(refs.size());
    std::printf("RadiusSearch %3.0f miles: %.3f ms/search (%.1f found, %.1f candidates) | bare box query "
                "(Database::query) %.3f ms | engine alone %.3f ms | search / bare query %.2f\n",
                radius, searchMs / count, static_cast<double>(found) / count, static_cast<double>(candidates) / count,
                bareMs / count, rawMs / count, searchMs / bareMs);
}

// What each found ZIP code costs beyond the query: its distance and its entry text.
void entryFigures()
{
    constexpr int kCalls = 200'000;
    vz::geo::clearUpperVectorState();
    // A fixed origin, with 1000 target latitudes 0.001 degree apart at one longitude.
    const vz::geo::DistanceFrom from(39.52602, -119.81262);
    double total = 0.0;
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i)
        total += from.to(39.0 + static_cast<double>(i % 1000) * 0.001, -119.5);
    // Milliseconds times 1e6, divided by calls, gives nanoseconds per call.
    const double distanceNs = msSince(start) * 1e6 / kCalls;

    qsizetype chars = 0;
    const QString zip = QStringLiteral("89501");
    const QString city = QStringLiteral("Reno");
    start = Clock::now();
    for (int i = 0; i < kCalls; ++i)
        chars += vz::geo::radiusEntry(static_cast<double>(i % 1000) * 0.0137, zip, city).size();
    const double entryNs = msSince(start) * 1e6 / kCalls;
    std::printf("per entry: distance %.0f ns, entry text %.0f ns (%s)\n", distanceNs, entryNs,
                total > 0 && chars > 0 ? "ok" : "?");
}

// The export run directly on an open connection (as the window ran it before) and through a job
// on a worker with a connection of its own (as the window runs it now), taking turns.
void exportFigures(vz::data::Database& db, const QString& zip, double radius)
{
    QStringList entries;
    auto n = vz::geo::RadiusSearch(db, zip, radius, entries);
    vz::data::ZipLocation source;
    // Both the search and the source location lookup must succeed, or there is nothing to export.
    if (!n || !vz::data::GetZipLocation(db, zip, source).value_or(false)) {
        std::printf("radius export: %s not usable\n", qPrintable(zip));
        return;
    }
    // Sorted once here, so every export path writes the entries in the same order.
    entries.sort();
    // The account the program logs in with on the default data.
    const vz::data::DatabaseSource database{db.path(), vz::data::kMasterWorkgroup, QStringLiteral("zevaZiri"),
                                           QStringLiteral("R#p2Lx9@Qw")};
    QTemporaryDir dir;
    constexpr int kRounds = 9;
    for (const char* name : {"near.csv", "near.txt"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        std::vector<double> direct;
        std::vector<double> viaJob;
        bool ok = true;
        const auto runDirect = [&] {
            SilentSink sink;
            vz::geo::RadiusExport exporter(db, source, entries);
            // The exporter is built outside the timing, so only run is measured.
            const auto start = Clock::now();
            // run is evaluated before ok, so each export always runs, and any failure leaves ok
            // false for the final report.
            ok = exporter.run(path, sink) && ok;
            direct.push_back(msSince(start));
        };
        // The calculator's own path: entries looked up in the index it keeps in memory.
        std::vector<double> indexed;
        const auto zipIndex = vz::geo::ZipIndex::of(db);
        const auto runIndexed = [&] {
            // When the index cannot be built, the indexed run does nothing and records no time.
            if (!zipIndex || !*zipIndex)
                return;
            SilentSink sink;
            vz::geo::RadiusExport exporter(*zipIndex, source, entries);
            const auto start = Clock::now();
            ok = exporter.run(path, sink) && ok;
            indexed.push_back(msSince(start));
        };
        const auto runJob = [&] {
            vz::ValueJob<vz::geo::ExportOutcome> job;
            const auto start = Clock::now();
            // The job body runs exportRadiusList on the worker. wait blocks until it ends, so the
            // timing covers starting, running and finishing the job.
            job.start([&](vz::JobControl& control) -> vz::Result<vz::geo::ExportOutcome> {
                return vz::geo::exportRadiusList(database, source, entries, path, control);
            });
            job.wait();
            viaJob.push_back(msSince(start));
            // A job with no value, or one whose outcome is anything other than Completed, marks
            // the run failed.
            ok = job.value() && job.value()->kind == vz::geo::ExportOutcome::Completed && ok;
        };
        // The first of each only warms the page cache and the key derivation of the login.
        runDirect();
        runJob();
        // The warm-up times are dropped, so only the kRounds timed rounds remain.
        direct.clear();
        viaJob.clear();
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                runDirect();
                runJob();
            } else {
                runJob();
                runDirect();
            }
        }
        // The floor for the direct export: a bare C-API loop, one prepared lookup per entry in one
        // read transaction, writing the same lines (texts quoted) in one block.
        std::vector<double> bare;
        // The path's format decides between CSV and fixed width in the same way RadiusExport
        // decides, so both write the same layout.
        const bool csv = !vz::geo::RadiusExport::isFixedWidth(path);
        // The bare output goes beside the real file with .bare appended, so the two file sizes can
        // be compared.
        const QByteArray bareOut = QFile::encodeName(path + QStringLiteral(".bare"));
        // The reference part of each CSV line is the same for every entry, so it is built and
        // quoted once, outside the timing.
        const QByteArray src = (QLatin1Char('"') + source.ZipCode + QStringLiteral("\",\"") + source.MajorCity +
                                QStringLiteral("\",\"") + source.State + QLatin1Char('"'))
                                   .toUtf8();
        std::vector<std::pair<QByteArray, QByteArray>> zipAndMiles;
        for (const QString& entry : entries)
            zipAndMiles.emplace_back(vz::geo::entryZipCode(entry).toUtf8(), vz::geo::entryDistance(entry).toUtf8());
        const auto runBare = [&] {
            const auto start = Clock::now();
            sqlite3* h = db.handle();
            // One transaction wraps all lookups, so there is not one per statement.
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, "select MajorCity, State from ZipPro where ZipCode = ?1", -1, &st, nullptr);
            std::string block = csv ? "\"Reference Zip\",\"Reference City\",\"Reference State\",\"Dest Zip\","
                                      "\"Dest City\",\"Dest State\",\"Distance\"\r\n"
                                    : "";
            for (const auto& [zipCode, miles] : zipAndMiles) {
                // SQLITE_STATIC tells SQLite not to copy the text. The bytes stay alive in
                // zipAndMiles for the whole loop.
                sqlite3_bind_text(st, 1, zipCode.constData(), static_cast<int>(zipCode.size()), SQLITE_STATIC);
                std::string city, state;
                // A ZIP code with no row gets an empty city and state.
                if (sqlite3_step(st) == SQLITE_ROW) {
                    city = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                    state = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                }
                // Resetting after each step lets the same prepared statement take the next
                // binding.
                sqlite3_reset(st);
                if (csv) {
                    block.append(src.constData(), static_cast<std::size_t>(src.size()));
                    block += ",\"";
                    block.append(zipCode.constData(), static_cast<std::size_t>(zipCode.size()));
                    block += "\",\"" + city + "\",\"" + state + "\",\"";
                    block.append(miles.constData(), static_cast<std::size_t>(miles.size()));
                    block += "\"\r\n";
                } else {
                    char line[160];
                    // Each field is padded and cut to a fixed width of 5, 50, 2, 5, 50, 2 and 7
                    // characters. A line is therefore 121 characters plus CRLF, within the
                    // 160-byte buffer.
                    std::snprintf(line, sizeof line, "%-5.5s%-50.50s%-2.2s%-5.5s%-50.50s%-2.2s%-7.7s\r\n",
                                  source.ZipCode.toUtf8().constData(), source.MajorCity.toUtf8().constData(),
                                  source.State.toUtf8().constData(), zipCode.constData(), city.c_str(), state.c_str(),
                                  miles.constData());
                    block += line;
                }
            }
            sqlite3_finalize(st);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            if (std::FILE* out = std::fopen(bareOut.constData(), "wb")) {
                std::fwrite(block.data(), 1, block.size(), out);
                std::fclose(out);
            }
            bare.push_back(msSince(start));
        };
        // The first bare run warms up and its time is dropped.
        runBare();
        bare.clear();
        std::vector<double> ratios;
        std::vector<double> indexedRatios;
        for (int round = 0; round < kRounds; ++round) {
            // Even rounds run direct, indexed, bare; odd rounds run the reverse order.
            if (round % 2 == 0) {
                runDirect();
                runIndexed();
                runBare();
            } else {
                runBare();
                runIndexed();
                runDirect();
            }
            // Each ratio pairs this round's direct run with this round's bare run, so conditions
            // shared within the round cancel.
            ratios.push_back(direct.back() / bare.back());
            if (!indexed.empty())
                indexedRatios.push_back(indexed.back() / bare.back());
        }
        std::sort(indexedRatios.begin(), indexedRatios.end());
        if (!indexedRatios.empty())
            std::printf("radius export %s in process, entries looked up in the index (the calculator's path), vs the "
                        "same bare loop, median of %d: indexed %.2f ms | ratio %.2f [%.2f..%.2f] (target within 1.2)\n",
                        name, kRounds, median(indexed), median(indexedRatios), indexedRatios.front(),
                        indexedRatios.back());
        std::sort(ratios.begin(), ratios.end());
        std::printf("radius export %s in process vs a bare C-API loop writing the same lines, median of %d: bare "
                    "%.2f ms | RadiusExport %.2f ms | ratio %.2f [%.2f..%.2f] (target within 1.2), %lld vs %lld "
                    "bytes\n",
                    name, kRounds, median(bare), median(std::vector<double>(direct.end() - kRounds, direct.end())),
                    median(ratios), ratios.front(), ratios.back(), static_cast<long long>(QFileInfo(path).size()),
                    static_cast<long long>(QFileInfo(QFile::decodeName(bareOut)).size()));
        // This median spans every direct run from both loops.
        const double d = median(direct);
        const double j = median(viaJob);
        std::printf("radius export %s, %d entries (%s, %.0f miles), median of %d: direct %.1f ms (%.1f us/entry) | "
                    "job on a worker, own connection %.1f ms | job / direct %.2f, %lld bytes%s\n",
                    name, *n, qPrintable(zip), radius, kRounds, d, d * 1000.0 / std::max(1, *n), j, j / d,
                    static_cast<long long>(QFileInfo(path).size()), ok ? "" : " FAILED");
    }
}

void benchRadius()
{
    const QString path = benchLocations().defaultDataFolder + QStringLiteral("vellZipMaster.db");
    auto db = vz::data::Database::open(path, vz::data::Database::Mode::ReadOnly);
    if (!db) {
        std::printf("radius: cannot open %s: %s\n", qPrintable(path), qPrintable(db.error().description));
        return;
    }
    const std::vector<Reference> refs = spreadOfReferences(**db, 200);
    std::printf("radius: %zu reference ZIP codes spread over the default data\n", refs.size());
    // One warm-up pass so that every figure reads from the page cache.
    QStringList warm;
    for (const Reference& r : refs)
        (void)vz::geo::RadiusSearch(**db, r.zip, 100.0, warm);

    {
        constexpr int kRounds = 5;
        vz::data::ZipLocation where;
        const auto start = Clock::now();
        for (int round = 0; round < kRounds; ++round) {
            for (const Reference& r : refs)
                (void)vz::data::GetZipLocation(**db, r.zip, where);
        }
        std::printf("reference lookup (GetZipLocation): %.3f ms/lookup\n",
                    msSince(start) / (kRounds * static_cast<double>(refs.size())));
    }
    searchFigures(**db, refs, 15.0);
    searchFigures(**db, refs, 100.0);
    {
        // The floor lives in its own scope, so its arrays are freed before the later figures run.
        const FloorSearch floor(**db);
        for (double radius : {1.0, 15.0, 100.0, 500.0})
            floorFigures(**db, floor, refs, radius);
    }
    computeFigures(**db, QStringLiteral("89501"), 500.0);
    npmFigures(**db, refs);
    entryFigures();
    exportFigures(**db, QStringLiteral("10001"), 100.0);
}

} // namespace

VZ_BENCH(radius, benchRadius)
