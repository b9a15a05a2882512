// Native compositing per megapixel: a 2048 x 2048 CMYK document (three noise
// layers, one masked, under a CMYK Curves layer) and a Lab document (the same
// layers in Lab under an Invert), rendered in bands of 256 rows on the pool
// and flattened on one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "libs/compose/native.hpp"
#include "libs/compose/native_lab.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr std::int32_t kSide = 2048;
constexpr Rect kRect{0, 0, kSide, kSide};

Surface noise(ColorMode mode, std::uint32_t seed) {
  const PixelFormat format{mode, SampleType::U8, true};
  std::uint32_t state = seed;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 16) / 65535.0f;
  };
  const std::size_t spp = format.samples();
  std::vector<float> data(static_cast<std::size_t>(kRect.area()) * spp);
  for (float& v : data) v = next();
  Surface s = Surface::new_(format);
  s.write_region(kRect, data);
  return s;
}

doc::Document document(ColorMode mode, doc::adjust::Adjustment top) {
  doc::Document d = doc::Document::new_("bench", kSide, kSide, mode, SampleType::U8);
  for (std::uint32_t k = 0; k < 3; ++k) {
    d.layers.push_back(doc::Layer::new_("noise", doc::Raster{noise(mode, 11 + k)}));
    d.layers.back().opacity = 0.7f;
  }
  doc::LayerMask mask = doc::LayerMask::hide_all();
  mask.surface.fill_rect({0, 0, kSide / 2, kSide}, std::vector<float>{0.6f});
  d.layers[1].mask = std::move(mask);
  d.layers.push_back(doc::Layer::new_("adjustment", std::move(top)));
  return d;
}

doc::Document cmyk_document() {
  doc::adjust::Curves curves;
  curves.space = doc::adjust::ToneSpace::Cmyk;
  curves.master = {{0.0f, 0.0f}, {0.25f, 0.2f}, {0.75f, 0.8f}, {1.0f, 1.0f}};
  return document(ColorMode::Cmyk, curves);
}

doc::Document lab_document() { return document(ColorMode::Lab, doc::adjust::Invert{}); }

// Items are pixels.
void megapixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRect.area()));
}

void BM_NativeRenderCmyk(benchmark::State& state) {
  const doc::Document d = cmyk_document();
  for (auto _ : state) {
    std::optional<marblewick_compose::Buffer> out =
        marblewick_compose::native::render_cmyk(d, kRect, 256);
    benchmark::DoNotOptimize(out->pixels.data());
  }
  megapixels(state);
}

void BM_NativeFlattenCmyk(benchmark::State& state) {
  const doc::Document d = cmyk_document();
  for (auto _ : state) {
    std::optional<Surface> out = marblewick_compose::native::flatten_cmyk(
        d, kRect, {ColorMode::Cmyk, SampleType::U8, true}, true);
    benchmark::DoNotOptimize(out->tiles().size());
  }
  megapixels(state);
}

void BM_NativeRenderLab(benchmark::State& state) {
  const doc::Document d = lab_document();
  for (auto _ : state) {
    std::optional<marblewick_compose::Buffer> out =
        marblewick_compose::native_lab::render_lab(d, kRect, 256);
    benchmark::DoNotOptimize(out->pixels.data());
  }
  megapixels(state);
}

void BM_NativeFlattenLab(benchmark::State& state) {
  const doc::Document d = lab_document();
  for (auto _ : state) {
    std::optional<Surface> out = marblewick_compose::native_lab::flatten_lab(
        d, kRect, {ColorMode::Lab, SampleType::U8, true}, false);
    benchmark::DoNotOptimize(out->tiles().size());
  }
  megapixels(state);
}

BENCHMARK(BM_NativeRenderCmyk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NativeFlattenCmyk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NativeRenderLab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NativeFlattenLab)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
