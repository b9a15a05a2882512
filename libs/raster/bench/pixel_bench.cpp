// Pixel encoding and RGBA conversion throughput over one 256 x 256 tile:
// encoding and decoding runs of samples per sample type, and the RGBA
// conversions per colour mode, in the per-pixel forms that most loops call
// and in the run forms that switch once per run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "libs/raster/pixel.hpp"

namespace {

using marblewick_raster::ColorMode;
using marblewick_raster::PixelFormat;
using marblewick_raster::SampleType;

constexpr std::size_t kTilePixels = 256 * 256;

// Reproducible values in 0..1, with a few outside it to exercise clamping.
std::vector<float> values(std::size_t count, std::uint32_t seed) {
  std::vector<float> out(count);
  std::uint32_t state = seed;
  for (float& v : out) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(state >> 8) / 16777216.0f * 1.1f - 0.05f;
  }
  return out;
}

void set_pixels(benchmark::State& state, std::size_t bytes_per_pixel) {
  const auto pixels =
      static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTilePixels);
  state.SetItemsProcessed(pixels);
  state.SetBytesProcessed(pixels * static_cast<std::int64_t>(bytes_per_pixel));
}

// ---- Runs of samples: an RGBA tile's worth -----------------------------------

void BM_EncodeSamples(benchmark::State& state) {
  const auto sample = static_cast<SampleType>(state.range(0));
  const auto in = values(kTilePixels * 4, 1);
  std::vector<std::uint8_t> out(in.size() * marblewick_color::bytes(sample));
  for (auto _ : state) {
    marblewick_raster::encode_samples(sample, in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, 4 * marblewick_color::bytes(sample));
}
BENCHMARK(BM_EncodeSamples)->ArgName("sample")->Arg(0)->Arg(1)->Arg(2);

void BM_DecodeSamples(benchmark::State& state) {
  const auto sample = static_cast<SampleType>(state.range(0));
  const auto floats = values(kTilePixels * 4, 2);
  std::vector<std::uint8_t> in(floats.size() * marblewick_color::bytes(sample));
  marblewick_raster::encode_samples(sample, floats, in);
  std::vector<float> out(floats.size());
  for (auto _ : state) {
    marblewick_raster::decode_samples(sample, in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, 4 * marblewick_color::bytes(sample));
}
BENCHMARK(BM_DecodeSamples)->ArgName("sample")->Arg(0)->Arg(1)->Arg(2);

// encode_pixel once per pixel, as a pixel write loop calls it.
void BM_EncodePixel(benchmark::State& state) {
  const PixelFormat format{ColorMode::Rgb, static_cast<SampleType>(state.range(0)), true};
  const auto in = values(kTilePixels * 4, 3);
  const std::size_t stride = format.pixel_bytes();
  std::vector<std::uint8_t> out(kTilePixels * stride);
  for (auto _ : state) {
    for (std::size_t p = 0; p < kTilePixels; ++p) {
      marblewick_raster::encode_pixel(format, std::span(in).subspan(p * 4, 4),
                                      std::span(out).subspan(p * stride, stride));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, stride);
}
BENCHMARK(BM_EncodePixel)->ArgName("sample")->Arg(0)->Arg(1)->Arg(2);

// ---- RGBA conversions per mode -------------------------------------------------

// The benchmark's format, with one pixel converted both ways first so that
// the built-in CMYK transforms are built before timing starts.
PixelFormat format_of(const benchmark::State& state) {
  const PixelFormat format{static_cast<ColorMode>(state.range(0)), SampleType::F32, true};
  std::array<float, 5> samples{};
  marblewick_raster::from_rgba_into(format, {0.5f, 0.5f, 0.5f, 1.0f}, samples);
  benchmark::DoNotOptimize(marblewick_raster::to_rgba(format, samples));
  return format;
}

void mode_args(benchmark::internal::Benchmark* b) {
  b->ArgName("mode");
  for (const ColorMode mode :
       {ColorMode::Grayscale, ColorMode::Rgb, ColorMode::Cmyk, ColorMode::Lab}) {
    b->Arg(static_cast<int>(mode));
  }
}

void BM_ToRgbaPerPixel(benchmark::State& state) {
  const PixelFormat format = format_of(state);
  const std::size_t spp = format.samples();
  const auto in = values(kTilePixels * spp, 4);
  std::vector<std::array<float, 4>> out(kTilePixels);
  for (auto _ : state) {
    for (std::size_t p = 0; p < kTilePixels; ++p) {
      out[p] = marblewick_raster::to_rgba(format, std::span(in).subspan(p * spp, spp));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, 16);
}
BENCHMARK(BM_ToRgbaPerPixel)->Apply(mode_args);

void BM_ToRgbaRun(benchmark::State& state) {
  const PixelFormat format = format_of(state);
  const auto in = values(kTilePixels * format.samples(), 5);
  std::vector<float> out(kTilePixels * 4);
  for (auto _ : state) {
    marblewick_raster::to_rgba_pixels(format, kTilePixels, in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, 16);
}
BENCHMARK(BM_ToRgbaRun)->Apply(mode_args);

void BM_FromRgbaIntoPerPixel(benchmark::State& state) {
  const PixelFormat format = format_of(state);
  const std::size_t spp = format.samples();
  const auto in = values(kTilePixels * 4, 6);
  std::vector<float> out(kTilePixels * spp);
  for (auto _ : state) {
    for (std::size_t p = 0; p < kTilePixels; ++p) {
      const std::array<float, 4> rgba{in[4 * p], in[4 * p + 1], in[4 * p + 2], in[4 * p + 3]};
      marblewick_raster::from_rgba_into(format, rgba, std::span(out).subspan(p * spp, spp));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, 16);
}
BENCHMARK(BM_FromRgbaIntoPerPixel)->Apply(mode_args);

void BM_FromRgbaRun(benchmark::State& state) {
  const PixelFormat format = format_of(state);
  const auto in = values(kTilePixels * 4, 7);
  std::vector<float> out(kTilePixels * format.samples());
  for (auto _ : state) {
    marblewick_raster::from_rgba_pixels(format, kTilePixels, in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, 16);
}
BENCHMARK(BM_FromRgbaRun)->Apply(mode_args);

}  // namespace
