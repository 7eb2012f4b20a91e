/*
 * Times the map server's path from a loaded base map to a GIF. The base map is loaded once from
 * two database files in the default data folder. Each case then renders a 640 x 480 picture and
 * encodes it as a GIF. Every stage is the median of 15 timed calls after one warm-up. Two
 * baselines on the same picture size are timed in the same run, a PNG save of the rendered picture
 * and a GIF of a blank one, so the printed ratios compare like with like.
 */
#include "Bench.h"

#include "core/mapserver/BaseMap.h"
#include "core/mapserver/GifWriter.h"
#include "core/mapserver/MapQuery.h"
#include "core/mapserver/MapRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// Median milliseconds of runs calls of f, after one warm-up call.
double medianMs(int runs, const std::function<void()>& f)
{
    // The untimed first call fills caches so it does not skew the median.
    f();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With an odd count this is the middle value, index 7 for 15 runs; with an even count it is
    // the upper of the two middle values.
    return times[times.size() / 2];
}

vz::mapserver::MapQuery view(double lat, double lon, double wid, double ht)
{
    vz::mapserver::MapQuery q;
    q.lat = lat;
    q.lon = lon;
    q.wid = wid;
    q.ht = ht;
    // Every case renders at the same 640 x 480 size, which also sizes the blank baseline picture
    // below.
    q.iwd = 640;
    q.iht = 480;
    return q;
}

void benchMapServer()
{
    const QDir data(benchLocations().defaultDataFolder);
    const auto loadStart = Clock::now();
    auto map = vz::mapserver::BaseMap::load(data.absoluteFilePath(QStringLiteral("vellZipMaster.db")),
                                            data.absoluteFilePath(QStringLiteral("vellZipGeography.db")));
    // On a failed load the error is printed and no case runs.
    if (!map) {
        std::printf("mapserver: cannot load the data: %s\n", qPrintable(map.error().description));
        return;
    }
    std::printf("mapserver: base map loaded in %.0f ms (%zu state rings, %zu county rings, %zu ZIP centres)\n",
                std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count(),
                (*map)->stateRings().size(), (*map)->countyRings().size(), (*map)->zips().size());

    struct Case
    {
        const char* name;
        vz::mapserver::MapQuery query;
    };
    // 20001 at the window's 10-mile scale (width 10/57, height 10/60 degrees), and Virginia whole.
    const Case cases[] = {
        {"dense ZIP 20001, 10 mi", view(38.91002, -77.018, 10.0 / 57, 10.0 / 60)},
        {"state-wide, Virginia", view(37.9, -79.4, 9.5, 5.0)},
    };
    constexpr int kRuns = 15;
    for (const Case& c : cases) {
        QImage picture;
        // The lambda assigns to picture by reference, so the GIF timing below encodes the last
        // rendered picture.
        const double render = medianMs(kRuns, [&] { picture = vz::mapserver::renderMap(**map, c.query); });
        const double encode = medianMs(kRuns, [&] { (void)vz::mapserver::writeGif87a(picture, vz::mapserver::mapColours()); });
        // Baselines in the same run: Qt's own PNG writer on the same picture, and giflib on a
        // blank picture of the same size (the least any GIF of it can cost).
        const double png = medianMs(kRuns, [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        });
        QImage blank(c.query.iwd, c.query.iht, QImage::Format_RGB32);
        blank.fill(Qt::white);
        // The blank GIF is written without the map palette argument, so it shows the least any GIF
        // of that size costs.
        const double blankGif = medianMs(kRuns, [&] { (void)vz::mapserver::writeGif87a(blank); });
        const double total = render + encode;
        std::printf("mapserver %s: render %.1f ms + GIF %.1f ms = %.1f ms (aim < 50 ms); "
                    "ratio %.2f against QImage::save PNG of the same picture (%.1f ms), "
                    "GIF %.1fx a blank %dx%d GIF (%.2f ms)\n",
                    c.name, render, encode, total, total / png, png, encode / blankGif, c.query.iwd, c.query.iht,
                    blankGif);
    }
}

} // namespace

VZ_BENCH(mapserver, benchMapServer)
