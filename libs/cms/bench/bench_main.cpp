// The one main of the colour engine's benchmark binary; each *_bench.cpp
// beside it only registers its benchmarks.

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
