// The one entry point of the raster benchmark binary: every other file in
// this folder only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
