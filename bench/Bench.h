#pragma once

#include "core/app/AppFolder.h"

#include <QProcessEnvironment>

#include <functional>
#include <string>

/// Benchmarks register themselves; vellzip_bench runs them all (or those whose name contains
/// the first argument) and prints their figures.
bool registerBench(const std::string& name, std::function<void()> run);

#define VZ_BENCH(Name, Function) static const bool vzBench_##Name = registerBench(#Name, Function);

/// Where the default data and the shipped resources are, as the program would find them.
inline vz::app::Locations benchLocations()
{
    return vz::app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment());
}
