// The one main of the compositor benchmarks; each bench file registers its
// own cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
