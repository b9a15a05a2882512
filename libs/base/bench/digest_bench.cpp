// Throughput of the digests over 1 MiB of patterned bytes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "libs/base/blake3.hpp"
#include "libs/base/crc32.hpp"
#include "libs/base/siphash.hpp"

namespace {

std::vector<std::byte> pattern(std::size_t length) {
  std::vector<std::byte> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::byte>(i % 251);
  return bytes;
}

constexpr std::size_t kOneMiB = std::size_t{1} << 20;

void BM_Blake3_1MiB(benchmark::State& state) {
  const auto bytes = pattern(kOneMiB);
  for (auto _ : state) benchmark::DoNotOptimize(marblewick_base::blake3(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kOneMiB);
}
BENCHMARK(BM_Blake3_1MiB);

void BM_SipHash13_1MiB(benchmark::State& state) {
  const auto bytes = pattern(kOneMiB);
  for (auto _ : state) benchmark::DoNotOptimize(marblewick_base::siphash13(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kOneMiB);
}
BENCHMARK(BM_SipHash13_1MiB);

void BM_Crc32_1MiB(benchmark::State& state) {
  const auto bytes = pattern(kOneMiB);
  for (auto _ : state) benchmark::DoNotOptimize(marblewick_base::crc32(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kOneMiB);
}
BENCHMARK(BM_Crc32_1MiB);

}  // namespace

BENCHMARK_MAIN();
