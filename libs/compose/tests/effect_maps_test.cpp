// The effect stage: regions, sharing within a render and across renders, and
// the process-wide cache's byte count under its budget.

#include "libs/compose/effect_maps.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "libs/compose/ctx.hpp"
#include "libs/compose/effects/fx_maps.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/doc/document.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_compose::Ctx;
using marblewick_compose::FX_CACHE_BUDGET;
using marblewick_compose::pattern::PreparedPatterns;
using marblewick_geom::Rect;
namespace effect_maps = marblewick_compose::effect_maps;

doc::Layer stroked_square(const Rect& where) {
  doc::Layer layer = doc::Layer::raster("square", {ColorMode::Rgb, SampleType::U8, true});
  std::get<doc::Raster>(layer.content).surface.fill_rect(where, std::vector<float>{1, 0, 0, 1});
  doc::effects::StrokeEffect stroke;
  stroke.value.common.enabled = true;
  stroke.value.common.opacity = 1.0f;
  stroke.value.size = 8.0f;
  layer.effects.items.push_back(stroke);
  return layer;
}

doc::Document document_with(std::vector<doc::Layer> layers) {
  doc::Document d;
  d.width = d.height = 100;
  d.layers = std::move(layers);
  return d;
}

struct CacheGuard {
  std::size_t budget = FX_CACHE_BUDGET.load();
  CacheGuard() { marblewick_compose::purge_effect_cache(); }
  ~CacheGuard() {
    FX_CACHE_BUDGET.store(budget);
    marblewick_compose::purge_effect_cache();
  }
};

TEST(EffectMaps, RegionIsTheSourceGrownByTheMargin) {
  if (effect_maps::NO_CACHE()) GTEST_SKIP() << "run without MARBLEWICK_FX_NOCACHE";
  CacheGuard guard;
  // An empty layer with a stroke of 8: margin 10, region (-10, -10, 10, 10).
  const doc::Document d = document_with({stroked_square({0, 0, 0, 0})});
  PreparedPatterns patterns({}, ColorMode::Rgb);
  const Ctx ctx = Ctx::for_doc(d, patterns);
  EXPECT_EQ(effect_maps::effect_maps(d.layers[0], {0, 0, 100, 100}, ctx)->frame,
            (Rect{-10, -10, 10, 10}));
}

TEST(EffectMaps, SharedWithinARenderAndAcrossRenders) {
  if (effect_maps::NO_CACHE()) GTEST_SKIP() << "run without MARBLEWICK_FX_NOCACHE";
  CacheGuard guard;
  doc::Document d = document_with({stroked_square({20, 20, 60, 60})});
  PreparedPatterns patterns({}, ColorMode::Rgb);
  const auto first = [&] {
    const Ctx ctx = Ctx::for_doc(d, patterns);
    const auto maps = effect_maps::effect_maps(d.layers[0], {0, 0, 100, 100}, ctx);
    EXPECT_EQ(effect_maps::effect_maps(d.layers[0], {0, 0, 100, 100}, ctx), maps);
    return maps;
  }();
  EXPECT_EQ(first->frame, (Rect{10, 10, 70, 70}));
  EXPECT_GT(marblewick_compose::effect_cache_bytes(), 0u);
  {
    const Ctx again = Ctx::for_doc(d, patterns);
    EXPECT_EQ(effect_maps::effect_maps(d.layers[0], {0, 0, 100, 100}, again), first);
  }
  d.global_light.angle += 1.0f;  // a new key
  const Ctx turned = Ctx::for_doc(d, patterns);
  EXPECT_NE(effect_maps::effect_maps(d.layers[0], {0, 0, 100, 100}, turned), first);
  const std::uint64_t held = marblewick_compose::effect_cache_bytes();
  EXPECT_EQ(marblewick_compose::purge_effect_cache(), held);
  EXPECT_EQ(marblewick_compose::effect_cache_bytes(), 0u);
}

TEST(EffectMaps, TinyBudgetKeepsTheNewestEntryUnderConcurrentBuilds) {
  if (effect_maps::NO_CACHE()) GTEST_SKIP() << "run without MARBLEWICK_FX_NOCACHE";
  CacheGuard guard;
  FX_CACHE_BUDGET.store(1);
  std::vector<doc::Layer> layers;
  for (int i = 0; i < 12; ++i) layers.push_back(stroked_square({i, i, 40 + i, 40 + 2 * i}));
  const doc::Document d = document_with(layers);
  PreparedPatterns patterns({}, ColorMode::Rgb);
  const Ctx ctx = Ctx::for_doc(d, patterns);
  std::vector<std::shared_ptr<const marblewick_compose::effects::FxMaps>> maps(layers.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < layers.size(); i += 4) {
        maps[i] = effect_maps::effect_maps(d.layers[i], {0, 0, 100, 100}, ctx);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // One entry stays: its maps plus 24 bytes per tile reference.
  std::set<std::uint64_t> sizes;
  for (const auto& m : maps) sizes.insert(m->map_bytes() + 24);
  EXPECT_TRUE(sizes.contains(marblewick_compose::effect_cache_bytes()))
      << marblewick_compose::effect_cache_bytes();
}

// Run again in a child process with MARBLEWICK_FX_NOCACHE set (the flag is
// read once per process).
TEST(EffectMaps, NoCacheBuildsEveryRequest) {
  if (std::getenv("MARBLEWICK_FX_NOCACHE") == nullptr) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("MARBLEWICK_FX_NOCACHE", "", 1);
      char filter[] = "--gtest_filter=EffectMaps.NoCacheBuildsEveryRequest";
      char self[] = "/proc/self/exe";
      char* argv[] = {self, filter, nullptr};
      ::execv(self, argv);
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return;
  }
  ASSERT_TRUE(effect_maps::NO_CACHE());
  const doc::Document d = document_with({stroked_square({20, 20, 60, 60})});
  PreparedPatterns patterns({}, ColorMode::Rgb);
  const Ctx ctx = Ctx::for_doc(d, patterns);
  const auto a = effect_maps::effect_maps(d.layers[0], {0, 0, 100, 100}, ctx);
  const auto b = effect_maps::effect_maps(d.layers[0], {0, 0, 100, 100}, ctx);
  EXPECT_NE(a, b);
  EXPECT_EQ(marblewick_compose::effect_cache_bytes(), 0u);
}

}  // namespace
