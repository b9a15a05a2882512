// Decoding a generated 24-megapixel DNG (6000 x 4000, 14-bit Bayer), in
// lossless JPEG tiles of 256 x 256 and uncompressed, against a memcpy of
// the same bytes in the same run; on the pool and in a one-thread arena.

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <vector>

#include "libs/raw/dng.hpp"
#include "libs/raw/tests/fixtures/ljpeg_encoder.hpp"
#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace {

using namespace marblewick_raw;

constexpr std::uint32_t kW = 6000, kH = 4000, kTile = 256;

std::uint16_t sample(std::uint32_t x, std::uint32_t y) {
  return static_cast<std::uint16_t>((x * 3 + y * 5 + ((x ^ y) & 15) + (x % 2) * 400) % 16384);
}

std::vector<std::uint8_t> make_dng(bool tiled) {
  fixtures::TiffWriter w(true);
  const auto i0 = w.add_ifd();
  const auto raw = w.add_ifd();
  w.ints(i0, 50706, 1, {1, 4, 0, 0});
  w.ints(i0, 50721, 9, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  w.ifd_offsets(i0, 330, {raw});
  w.ints(raw, 256, 4, {kW});
  w.ints(raw, 257, 4, {kH});
  w.ints(raw, 258, 3, {14});
  w.ints(raw, 262, 3, {32803});
  w.ints(raw, 33422, 1, {0, 1, 1, 2});
  if (tiled) {
    w.ints(raw, 259, 3, {7});
    w.ints(raw, 322, 4, {kTile});
    w.ints(raw, 323, 4, {kTile});
    std::vector<std::size_t> blocks;
    fixtures::LjpegOptions o;
    o.precision = 14;
    for (std::uint32_t ty = 0; ty < (kH + kTile - 1) / kTile; ++ty) {
      for (std::uint32_t tx = 0; tx < (kW + kTile - 1) / kTile; ++tx) {
        std::vector<std::uint16_t> tile(kTile * kTile);
        for (std::uint32_t y = 0; y < kTile; ++y) {
          for (std::uint32_t x = 0; x < kTile; ++x) tile[y * kTile + x] = sample(tx * kTile + x, ty * kTile + y);
        }
        blocks.push_back(w.add_block(fixtures::LjpegEncoder::encode(tile, kTile, kTile, 1, o)));
      }
    }
    w.block_offsets(raw, 324, blocks, 325);
  } else {
    w.ints(raw, 259, 3, {1});
    w.ints(raw, 258, 3, {16});
    std::vector<std::uint8_t> data;
    data.reserve(std::size_t{kW} * kH * 2);
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        const std::uint16_t v = sample(x, y);
        data.push_back(static_cast<std::uint8_t>(v));
        data.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
    w.block_offsets(raw, 273, {w.add_block(std::move(data))}, 279);
  }
  return w.bytes();
}

const std::vector<std::uint8_t>& file(bool tiled) {
  static const std::vector<std::uint8_t> t = make_dng(true);
  static const std::vector<std::uint8_t> u = make_dng(false);
  return tiled ? t : u;
}

const Limits kLimits{1ull << 30, 1ull << 33, 262144, 262144};

void BM_Memcpy(benchmark::State& state) {
  const auto& bytes = file(state.range(0) != 0);
  std::vector<std::uint8_t> out(bytes.size());
  for (auto _ : state) {
    std::memcpy(out.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_DecodeDng(benchmark::State& state) {
  const auto& bytes = file(state.range(0) != 0);
  const int threads = static_cast<int>(state.range(1));
  tbb::task_arena arena(threads == 0 ? tbb::task_arena::automatic : threads);
  for (auto _ : state) {
    arena.execute([&] {
      auto s = dng::decode(*tiff::Tiff::from_header(bytes), kLimits);
      benchmark::DoNotOptimize(s);
    });
  }
}

// range(0): 1 tiled lossless JPEG, 0 uncompressed; range(1): threads (0 = pool).
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDng)->Args({1, 1})->Args({1, 0})->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
