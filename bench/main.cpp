/*
 * Runs the registered benchmarks in name order, since they are kept in a std::map, and a first
 * argument keeps only those whose name contains it. main picks Qt's offscreen platform unless one
 * is already chosen, so the runner works without a display.
 */
#include "Bench.h"

#include "core/app/AppFolder.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <map>

void benchGeodesy();

namespace {

std::map<std::string, std::function<void()>>& benches()
{
    static std::map<std::string, std::function<void()>> all;
    return all;
}

} // namespace

bool registerBench(const std::string& name, std::function<void()> run)
{
    // A second registration under a name already filed leaves the first one in place.
    benches().emplace(name, std::move(run));
    return true;
}

VZ_BENCH(geodesy, benchGeodesy)

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string filter = argc > 1 ? argv[1] : "";
    std::printf("vellzip_bench: default data from %s\n", qPrintable(benchLocations().defaultDataFolder));
    for (const auto& [name, run] : benches()) {
        if (!filter.empty() && name.find(filter) == std::string::npos)
            continue;
        std::printf("== %s\n", name.c_str());
        std::fflush(stdout);
        run();
        std::fflush(stdout);
    }
    return 0;
}
