#include "core/geo/Geodesy.h"
#include "core/geo/VectorState.h"

#include <chrono>
#include <cstdio>

void benchGeodesy();

namespace {

double nsPerCall()
{
    constexpr int kCalls = 2'000'000;
    // Every result feeds a volatile sink and the inputs change per call, so the optimiser can
    // neither drop the loop nor hoist the trigonometry out of it.
    volatile double sink = 0.0;
    double total = 0.0;

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        const double step = static_cast<double>(i % 1000) * 0.01;
        total += vz::geo::calcDistance(36.17 + step, -115.14, 40.71, -74.0 - step);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    sink = total;
    (void)sink;
    return std::chrono::duration<double, std::nano>(elapsed).count() / kCalls;
}

} // namespace

/// Times calcDistance per call over a spread of United States positions and prints
/// "calcDistance: X ns/call", as the process finds the CPU after the GUI has started and again
/// once the AVX upper state is cleared (as the radius search does).
void benchGeodesy()
{
    const double asFound = nsPerCall();
    vz::geo::clearUpperVectorState();
    const double cleared = nsPerCall();
    std::printf("calcDistance: %.1f ns/call (AVX upper state cleared; %.1f ns/call as the GUI leaves it)\n", cleared,
                asFound);
}
