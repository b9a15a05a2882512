// The one main of the scratch library's benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
