// The glyph rasteriser and the two text renderers on a synthetic layout of
// Inter glyphs: coverage accumulation alone, the whole-layer rendering and
// the tiled rendering of the same text.

#include "libs/text/fonts/embedded.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/raster/coverage.hpp"
#include "libs/text/render/rasterize.hpp"
#include "libs/text/render/zv_text.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>

namespace {

using namespace marblewick_text;

// `chars` glyphs of Inter at `size` pixels in lines 1,000 pixels long.
layout::TextLayout inter_text(std::size_t chars, float size) {
  layout::TextLayout l;
  const fonts::FaceRef inter{fonts::embedded_fonts().front().blob, 0};
  const auto face = fonts::Face::open(inter);
  l.faces.push_back({inter, {}, size, 0.0f, false});
  marblewick_doc::text::CharStyle style;
  style.color = {marblewick_color::ColorMode::Rgb, {0.1f, 0.2f, 0.3f, 0.0f}, 1.0f};
  l.styles.push_back(style);
  constexpr std::string_view kText = "The quick brown fox jumps over the lazy dog. ";
  float x = 0.0f, y = size;
  for (std::size_t i = 0; i < chars; ++i) {
    const auto glyph = face->glyph_of(static_cast<unsigned char>(kText[i % kText.size()]));
    const float advance = face->advance(glyph.value_or(0)) * size / face->units_per_em();
    if (x + advance > 1000.0f) {
      x = 0.0f;
      y += size * 1.2f;
    }
    l.glyphs.push_back({0, glyph.value_or(0), x, y, 0, layout::GlyphKind::Horizontal});
    x += advance;
  }
  return l;
}

void BM_CoverageCircle(benchmark::State& state) {
  const double r = static_cast<double>(state.range(0));
  for (auto _ : state) {
    auto cov = raster::Coverage::zeroed(static_cast<std::size_t>(2 * r + 4),
                                        static_cast<std::size_t>(2 * r + 4));
    constexpr int kSides = 256;
    for (int i = 0; i < kSides; ++i) {
      const double a0 = 2 * M_PI * i / kSides, a1 = 2 * M_PI * (i + 1) / kSides;
      cov->line(r + 2 + r * std::cos(a0), r + 2 + r * std::sin(a0), r + 2 + r * std::cos(a1),
                r + 2 + r * std::sin(a1));
    }
    benchmark::DoNotOptimize(std::move(*cov).finish());
  }
}
BENCHMARK(BM_CoverageCircle)->Arg(16)->Arg(256);

void BM_RasterizeWhole(benchmark::State& state) {
  const auto l = inter_text(static_cast<std::size_t>(state.range(0)), 50.0f);
  const marblewick_color::PixelFormat format{marblewick_color::ColorMode::Rgb,
                                             marblewick_color::SampleType::U8, true};
  for (auto _ : state) {
    benchmark::DoNotOptimize(render::rasterize_warped(l, marblewick_geom::Affine::identity(), format,
                                                      marblewick_doc::text::AntiAlias::Smooth, nullptr));
  }
}
BENCHMARK(BM_RasterizeWhole)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RenderTiled(benchmark::State& state) {
  const auto l = inter_text(static_cast<std::size_t>(state.range(0)), 50.0f);
  const marblewick_color::PixelFormat format{marblewick_color::ColorMode::Rgb,
                                             marblewick_color::SampleType::U8, true};
  const marblewick_raster::interrupt::CancelCheck never = [] { return false; };
  const marblewick_raster::interrupt::ProgressSink quiet = [](float) {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(render::render_tiled(l, marblewick_geom::Affine::identity(), format,
                                                  marblewick_doc::text::AntiAlias::Smooth, nullptr,
                                                  never, quiet));
  }
}
BENCHMARK(BM_RenderTiled)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
