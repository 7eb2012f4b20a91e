/*
 * Measures the per-call speed of two ZIP lookups against the default master database. It reads the
 * ZIP codes that have a latitude, keeps some of them and swaps some of those for codes that are
 * not on file. It then times ValidateZipCode and GetZipLocation over the same cycling list and
 * prints the rate, the time per call and the hit counts, and it registers itself by name with the
 * benchmark runner.
 */
#include "Bench.h"

#include "core/app/AppFolder.h"
#include "core/common/MessageSink.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"

#include <QStringList>

#include <chrono>
#include <cstdio>

namespace {

// Answers every message box with Ok and only counts it, so validating unknown codes never waits on
// a dialog; the count is printed with the results.
class SilentSink : public vz::MessageSink
{
public:
    int messageBox(const QString&, const QString&, int) override
    {
        ++shown;
        return vz::msganswer::Ok;
    }
    int shown = 0;
};

/// Times ValidateZipCode and GetZipLocation per call on the default master database, over real
/// codes mixed with codes that are not on file, and prints lookups per second.
void benchZipLookup()
{
    const QString path = benchLocations().defaultDataFolder + QStringLiteral("vellZipMaster.db");
    auto db = vz::data::Database::open(path, vz::data::Database::Mode::ReadOnly);
    if (!db) {
        std::printf("ziplookup: cannot open %s: %s\n", qPrintable(path), qPrintable(db.error().description));
        return;
    }
    auto rs = (*db)->query(QStringLiteral("select ZipCode from ZipPro where Latitude is not null"));
    if (!rs || rs->RecordCount() == 0) {
        std::printf("ziplookup: no ZipPro rows\n");
        return;
    }
    QStringList zips;
    // Every seventh row is kept; the eighth-step overwrite below then replaces entries 0, 8, 16
    // and so on, for example index 8 becomes "0000x" and index 1000 becomes "0100x".
    for (int i = 0; i < rs->RecordCount(); i += 7)
        zips << rs->value(i, 0).toString();
    // One code in eight is not on file, as typed search texts often are not.
    for (qsizetype i = 0; i < zips.size(); i += 8)
        zips[i] = QStringLiteral("0%1").arg(i % 10000, 4, 10, QLatin1Char('0')).left(4) + QStringLiteral("x");

    constexpr int kCalls = 200'000;
    SilentSink sink;
    int valid = 0;
    auto start = std::chrono::steady_clock::now();
    // i % zips.size() cycles through the list; the list is not empty because the query returned at
    // least one row and row 0 is always taken.
    for (int i = 0; i < kCalls; ++i)
        valid += vz::data::ValidateZipCode(db->get(), zips[i % zips.size()], sink) ? 1 : 0;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both figures come from one wall-clock span: 200,000 calls in 0.4 s print 500000 lookups/s
    // and 2.00 us/call.
    std::printf("ValidateZipCode: %.0f lookups/s (%.2f us/call, %d valid of %d, %d messages)\n", kCalls / seconds,
                seconds * 1e6 / kCalls, valid, kCalls, sink.shown);

    vz::data::ZipLocation location;
    double latitudes = 0.0;
    int found = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        auto r = vz::data::GetZipLocation(**db, zips[i % zips.size()], location);
        // Counts a hit only when the call succeeded and reported the code as found; the latitude
        // sum is printed so each call's output is used.
        found += r && *r ? 1 : 0;
        latitudes += location.Latitude;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("GetZipLocation: %.0f lookups/s (%.2f us/call, %d found, latitude sum %.1f)\n", kCalls / seconds,
                seconds * 1e6 / kCalls, found, latitudes);
}

} // namespace

VZ_BENCH(ziplookup, benchZipLookup)
