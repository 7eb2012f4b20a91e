#pragma once

#include <functional>
#include <string>

/// Benchmarks register themselves; vellzip_bench runs them all (or those whose name contains
/// the first argument) and prints their figures.
bool registerBench(const std::string& name, std::function<void()> run);

#define VZ_BENCH(Name, Function) static const bool vzBench_##Name = registerBench(#Name, Function);
