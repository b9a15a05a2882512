// The compositor on a large working document: 20 layers of 8192 x 8192 RGB
// 8-bit noise with eight blend modes, pixel masks on six layers (two
// feathered), a vector mask, a Curves layer and effects on five layers.
// Each render is reported beside a baseline pass on the same pool that reads
// every stored layer byte once and writes the output's bytes ("ratio" is
// render time over baseline time). Skipped when the machine cannot hold it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "libs/base/memory.hpp"
#include "libs/base/parallel.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/reduced.hpp"
#include "libs/compose/render.hpp"
#include "libs/doc/document.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_color::blend::BlendMode;

constexpr std::int32_t SIDE = 8192;
constexpr int LAYERS = 20;

// Stored bytes: 20 layers of RGBA U8, plus the float output.
constexpr std::uint64_t NEEDED = std::uint64_t{SIDE} * SIDE * (4 * LAYERS + 16) * 2;

doc::Layer noise_layer(std::uint32_t seed) {
  doc::Layer layer = doc::Layer::raster("noise", {ColorMode::Rgb, SampleType::U8, true});
  auto& surface = std::get<doc::Raster>(layer.content).surface;
  std::vector<std::uint8_t> row(std::size_t{SIDE} * 4 * 256);
  for (std::int32_t y = 0; y < SIDE; y += 256) {
    std::uint32_t state = seed * 2654435761u + static_cast<std::uint32_t>(y);
    for (auto& b : row) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(state >> 24);
    }
    surface.write_interleaved({0, y, SIDE, y + 256}, row);
  }
  return layer;
}

doc::vector::Path ellipse_path(double cx, double cy, double r) {
  const double k = 0.5523 * r;
  auto knot = [](double x, double y, double ix, double iy, double ox, double oy) {
    return doc::vector::Knot{.anchor = {x, y}, .in_ctrl = {ix, iy}, .out_ctrl = {ox, oy}};
  };
  doc::vector::Subpath s;
  s.closed = true;
  s.knots = {knot(cx + r, cy, cx + r, cy - k, cx + r, cy + k), knot(cx, cy + r, cx + k, cy + r, cx - k, cy + r),
             knot(cx - r, cy, cx - r, cy + k, cx - r, cy - k), knot(cx, cy - r, cx - k, cy - r, cx + k, cy - r)};
  doc::vector::Path p;
  p.subpaths.push_back(s);
  return p;
}

const doc::Document* working_document() {
  static const std::optional<doc::Document> d = []() -> std::optional<doc::Document> {
    if (!marblewick_base::fits_in_memory(NEEDED)) return std::nullopt;
    doc::Document d;
    d.width = d.height = SIDE;
    const BlendMode modes[] = {BlendMode::Normal, BlendMode::Multiply, BlendMode::Screen,
                               BlendMode::Overlay, BlendMode::SoftLight, BlendMode::Darken,
                               BlendMode::Lighten, BlendMode::Difference};
    for (int i = 0; i < LAYERS; ++i) {
      doc::Layer layer = noise_layer(static_cast<std::uint32_t>(i + 1));
      layer.blend = modes[i % 8];
      layer.opacity = 0.8f;
      if (i % 3 == 1) {
        doc::LayerMask mask = doc::LayerMask::reveal_all();
        mask.surface.fill_rect({SIDE / 4, SIDE / 4, SIDE / 2, SIDE / 2}, std::vector<float>{0.0f});
        if (i == 1 || i == 4) mask.feather = 6.0f;
        layer.mask = mask;
      }
      if (i == 5) {
        doc::vector::VectorMask vm;
        vm.path = ellipse_path(SIDE / 2.0, SIDE / 2.0, SIDE / 3.0);
        layer.vector_mask = vm;
      }
      if (i % 4 == 2) {
        doc::effects::DropShadowEffect shadow;
        shadow.value.common.enabled = true;
        shadow.value.common.opacity = 0.75f;
        layer.effects.items.push_back(shadow);
        doc::effects::StrokeEffect stroke;
        stroke.value.common.enabled = true;
        stroke.value.common.opacity = 1.0f;
        stroke.value.size = 3.0f;
        layer.effects.items.push_back(stroke);
      }
      d.layers.push_back(std::move(layer));
      if (i == 10) {
        doc::adjust::Curves curves;
        d.layers.push_back(doc::Layer::new_("curves", doc::adjust::Adjustment(curves)));
      }
    }
    return d;
  }();
  return d ? &*d : nullptr;
}

// Reads every stored byte of every layer once and writes the output's bytes.
double baseline_seconds(const doc::Document& d) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<float> out(std::size_t{SIDE} * SIDE * 4);
  std::atomic<std::uint64_t> checksum{0};
  marblewick_base::parallel_for_each(SIDE / 256, [&](std::int64_t band) {
    std::uint64_t sum = 0;
    const std::int32_t y0 = static_cast<std::int32_t>(band * 256);
    for (const doc::Layer& layer : d.layers) {
      if (const auto* surface = layer.surface()) {
        const std::vector<std::uint8_t> bytes = surface->to_interleaved({0, y0, SIDE, y0 + 256});
        for (std::size_t i = 0; i < bytes.size(); i += 64) sum += bytes[i];
      }
    }
    std::fill_n(out.begin() + std::int64_t{y0} * SIDE * 4, std::size_t{SIDE} * 256 * 4, float(sum & 1));
    checksum += sum;
  });
  benchmark::DoNotOptimize(checksum.load());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
void run(benchmark::State& state, F&& render) {
  const doc::Document* d = working_document();
  if (d == nullptr) {
    state.SkipWithError("the working document does not fit in memory");
    return;
  }
  const double baseline = baseline_seconds(*d);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    render(*d);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / baseline;
}

void BM_RenderTiledCold(benchmark::State& state) {
  run(state, [](const doc::Document& d) {
    benchmark::DoNotOptimize(marblewick_compose::render_tiled(d, {0, 0, SIDE, SIDE}, 256));
  });
}

void BM_RenderTiledKeptContext(benchmark::State& state) {
  const doc::Document* d = working_document();
  if (d == nullptr) {
    state.SkipWithError("the working document does not fit in memory");
    return;
  }
  marblewick_compose::pattern::PreparedPatterns patterns(d->patterns, ColorMode::Rgb);
  const auto ctx = marblewick_compose::Ctx::for_doc(*d, patterns);
  (void)marblewick_compose::render_tiled_with(*d, {0, 0, SIDE, SIDE}, 256, ctx);
  run(state, [&](const doc::Document& doc) {
    benchmark::DoNotOptimize(marblewick_compose::render_tiled_with(doc, {0, 0, SIDE, SIDE}, 256, ctx));
  });
}

void BM_RenderReduced(benchmark::State& state) {
  const auto factor = static_cast<std::uint32_t>(state.range(0));
  run(state, [&](const doc::Document& d) {
    benchmark::DoNotOptimize(marblewick_compose::render_reduced_in_bands(
        d, {0, 0, SIDE, SIDE}, SIDE / factor, SIDE / factor, std::nullopt));
  });
}

BENCHMARK(BM_RenderTiledCold)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RenderTiledKeptContext)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RenderReduced)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
