// Plane compression: RLE encoding of a 4-channel megapixel layer on one
// thread and on the pool (items are pixels), and decoding per method and
// depth (bytes are decoded bytes).
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "libs/psd/compression.hpp"

namespace {

using marblewick_psd::compression::Compression;
using marblewick_psd::compression::PlaneLayout;

// Noise broken by flat stretches, like a painted layer over transparency.
std::vector<std::uint8_t> layer_bytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    const bool flat = (i / 4096) % 3 == 0;
    out[i] = flat ? static_cast<std::uint8_t>(i / 65536) : static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

constexpr std::uint64_t kSide = 1024;  // one megapixel

// state.range(0): 1 for one thread, 0 for the whole pool.
void BM_RleEncodeMegapixel(benchmark::State& state) {
  std::unique_ptr<tbb::global_control> one;
  if (state.range(0) == 1)
    one = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
  const PlaneLayout layout{4, kSide, kSide, 8, false};
  const auto input = layer_bytes(*layout.decoded_len());
  for (auto _ : state) {
    auto out = marblewick_psd::compression::encode_planes(Compression::from_code(1), input, layout);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSide * kSide));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_RleEncodeMegapixel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// state.range(0): method code; state.range(1): depth.
void BM_DecodePlanes(benchmark::State& state) {
  const PlaneLayout layout{1, kSide, kSide, static_cast<std::uint16_t>(state.range(1)), false};
  const auto decoded = layer_bytes(*layout.decoded_len());
  const Compression method = Compression::from_code(static_cast<std::uint16_t>(state.range(0)));
  const auto stored = *marblewick_psd::compression::encode_planes(method, decoded, layout);
  if (marblewick_psd::compression::decode_planes(method, stored, layout) != decoded) {
    state.SkipWithError("the stored planes do not decode back");
    return;
  }
  for (auto _ : state) {
    auto out = marblewick_psd::compression::decode_planes(method, stored, layout);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decoded.size()));
}
BENCHMARK(BM_DecodePlanes)
    ->ArgsProduct({{0, 1, 2, 3}, {8, 16, 32}})
    ->ArgNames({"method", "depth"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
