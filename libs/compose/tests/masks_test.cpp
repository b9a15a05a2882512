#include "libs/compose/masks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "libs/doc/layer.hpp"

namespace marblewick_compose::masks {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::Layer;
using marblewick_doc::LayerMask;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A hide-all pixel mask revealing the square [x0, x1) x [y0, y1).
LayerMask revealing(const Rect& square, float feather) {
  LayerMask mask = LayerMask::hide_all();
  mask.surface.fill_rect(square, std::vector<float>{1.0f});
  mask.feather = feather;
  return mask;
}

Layer masked_layer(std::optional<LayerMask> mask,
                   std::optional<marblewick_doc::vector::VectorMask> vector = std::nullopt) {
  Layer layer = Layer::raster("masked", kRgba8);
  layer.mask = std::move(mask);
  layer.vector_mask = std::move(vector);
  return layer;
}

marblewick_doc::vector::VectorMask no_knots(bool inverted) {
  marblewick_doc::vector::VectorMask vm;
  vm.path.subpaths.push_back({});
  vm.path.inverted = inverted;
  return vm;
}

float value_at(const Surface& s, std::int32_t x, std::int32_t y) { return s.sample_channel(x, y); }

bool held(std::uint64_t k) {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  return c.entries.contains(k);
}

std::size_t held_count() {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  return c.entries.size();
}

TEST(CombinedMask, WhenACombinedMaskIsNeeded) {
  auto feathered_mask = [](float feather) {
    LayerMask m = LayerMask::reveal_all();
    m.feather = feather;
    return m;
  };
  auto disabled_vector = [] {
    auto vm = no_knots(false);
    vm.enabled = false;
    return vm;
  };
  auto dense_zero = [] {
    auto vm = no_knots(false);
    vm.density = 0.0f;
    return vm;
  };
  LayerMask dense_pixel = feathered_mask(2.0f);
  dense_pixel.density = 0.0f;
  LayerMask disabled_pixel = feathered_mask(2.0f);
  disabled_pixel.enabled = false;
  struct Case {
    const char* what;
    Layer layer;
    bool needed;
  };
  const Case cases[] = {
      {"no masks", masked_layer(std::nullopt), false},
      {"disabled vector mask only", masked_layer(std::nullopt, disabled_vector()), false},
      {"pixel mask, feather 0", masked_layer(feathered_mask(0.0f)), false},
      {"pixel mask, feather NaN", masked_layer(feathered_mask(kNaN)), false},
      {"pixel mask, feather -3", masked_layer(feathered_mask(-3.0f)), false},
      {"pixel mask, feather inf", masked_layer(feathered_mask(INFINITY)), false},
      {"disabled pixel mask, feather 2", masked_layer(disabled_pixel), false},
      {"pixel mask, feather 2", masked_layer(feathered_mask(2.0f)), true},
      {"pixel mask of density 0, feather 2", masked_layer(dense_pixel), true},
      {"vector mask of density 0", masked_layer(std::nullopt, dense_zero()), true},
      {"vector mask, unfeathered pixel mask", masked_layer(feathered_mask(0.0f), no_knots(false)),
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needs_combined(c.layer), c.needed) << c.what;
    EXPECT_EQ(combined_mask(c.layer, {0, 0, 8, 8}).has_value(), c.needed) << c.what;
  }
}

TEST(CombinedMask, AVectorMaskWithoutKnotsIsUniform) {
  const Rect r{0, 0, 64, 64};
  const auto plain = combined_mask(masked_layer(std::nullopt, no_knots(false)), r);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->tiles().empty());
  EXPECT_EQ(value_at(*plain, 10, 10), 1.0f);
  const auto inverted = combined_mask(masked_layer(std::nullopt, no_knots(true)), r);
  ASSERT_TRUE(inverted);
  EXPECT_EQ(value_at(*inverted, 10, 10), 0.0f);

  // Times the pixel part: a half-density hide-all mask reads 0.5 far away.
  LayerMask half = LayerMask::hide_all();
  half.density = 0.5f;
  half.feather = 1.0f;
  const auto both = combined_mask(masked_layer(half, no_knots(false)), r);
  ASSERT_TRUE(both);
  EXPECT_NEAR(value_at(*both, -5000, 7), 0.5f, 1.0f / 65535.0f);  // on U16 levels
}

marblewick_doc::vector::VectorMask square(double x0, double y0, double x1, double y1) {
  marblewick_doc::vector::VectorMask vm;
  marblewick_doc::vector::Subpath sp;
  for (const auto& [x, y] :
       std::array<std::pair<double, double>, 4>{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}) {
    sp.knots.push_back({{x, y}, {x, y}, {x, y}, false});
  }
  sp.closed = true;
  vm.path.subpaths.push_back(sp);
  return vm;
}

TEST(CombinedMask, VectorMasksRenderWithDensityAndInversion) {
  struct Case {
    const char* what;
    bool inverted;
    float density;
    float inside;
    float outside;
  };
  const Case cases[] = {
      {"plain", false, 1.0f, 1.0f, 0.0f},
      {"inverted", true, 1.0f, 0.0f, 1.0f},
      {"half density", false, 0.5f, 1.0f, 0.5f},
      {"inverted, density 0", true, 0.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    auto vm = square(10, 10, 30, 30);
    vm.path.inverted = c.inverted;
    vm.density = c.density;
    const auto mask = combined_mask(masked_layer(std::nullopt, vm), {0, 0, 64, 64});
    ASSERT_TRUE(mask) << c.what;
    EXPECT_NEAR(value_at(*mask, 20, 20), c.inside, 1e-4f) << c.what;
    EXPECT_NEAR(value_at(*mask, 40, 40), c.outside, 1e-4f) << c.what;
    EXPECT_NEAR(value_at(*mask, 5000, -40), c.outside, 1e-4f) << c.what << " (default)";
  }
}

TEST(CombinedMask, AFeatheredPixelMaskIsBlurredAroundItsContent) {
  const Layer layer = masked_layer(revealing({100, 100, 200, 200}, 2.0f));
  const auto mask = combined_mask(layer, {0, 0, 400, 400});
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->format(), (PixelFormat{ColorMode::Grayscale, SampleType::U16, false}));
  EXPECT_EQ(value_at(*mask, 150, 150), 1.0f);           // deep inside
  EXPECT_EQ(value_at(*mask, 20, 20), 0.0f);             // far outside
  EXPECT_NEAR(value_at(*mask, 100, 150), 0.6f, 0.15f);  // at the edge: about half
  EXPECT_NEAR(value_at(*mask, 99, 150), 0.4f, 0.15f);
  EXPECT_GT(value_at(*mask, 97, 150), 0.0f);  // the blur reaches out
  // Only the grown content bounds are computed: cells beyond stay untiled.
  EXPECT_EQ(mask->tile({1, 1}), nullptr);
}

TEST(CombinedMask, KeysFollowTheMaskNotThePixelsRead) {
  const Layer layer = masked_layer(revealing({0, 0, 10, 10}, 2.0f), no_knots(false));
  const Rect r{0, 0, 32, 32};
  const std::uint64_t k = key(layer, r);
  EXPECT_EQ(key(layer, r), k);
  EXPECT_NE(key(layer, {0, 0, 32, 33}), k);

  Layer denser = layer;
  denser.vector_mask->density = 0.5f;
  EXPECT_NE(key(denser, r), k);
  Layer nan_feather = layer;
  nan_feather.vector_mask->feather = kNaN;
  Layer inf_feather = layer;
  inf_feather.vector_mask->feather = INFINITY;
  EXPECT_NE(key(nan_feather, r), key(inf_feather, r));

  // A stroke on the mask un-shares a tile; restoring the old surface (an
  // undo) restores the key.
  Layer painted = layer;
  painted.mask->surface.write_pixel(3, 3, std::vector<float>{0.0f});
  EXPECT_NE(key(painted, r), k);
  painted.mask->surface = layer.mask->surface;
  EXPECT_EQ(key(painted, r), k);

  Layer other_id = layer;
  other_id.id.value += 1;
  EXPECT_NE(key(other_id, r), k);
}

TEST(CombinedMask, RepeatedRequestsHitAndShareTiles) {
  purge_cache();
  const Layer layer = masked_layer(revealing({0, 0, 10, 10}, 1.0f));
  const auto first = combined_mask(layer, {0, 0, 32, 32});
  const auto second = combined_mask(layer, {0, 0, 32, 32});
  ASSERT_TRUE(first && second);
  ASSERT_FALSE(first->tiles().empty());
  EXPECT_TRUE(first->tiles().begin()->second.same_tile(second->tiles().begin()->second));
  EXPECT_TRUE(combined_mask(layer, {0, 0, 32, 31}));
  EXPECT_EQ(held_count(), 2u);
  EXPECT_GT(cache_bytes(), 0u);
}

TEST(CombinedMask, TooLargeAnAreaGivesNoMask) {
  // Content at two far corners: the area spans 8,000 x 6,000 pixels, and
  // 12 x 48,000,000 bytes exceed the 536,870,912 a build may use.
  LayerMask mask = LayerMask::hide_all();
  mask.surface.write_pixel(0, 0, std::vector<float>{1.0f});
  mask.surface.write_pixel(7999, 5999, std::vector<float>{1.0f});
  mask.feather = 1.0f;
  EXPECT_FALSE(combined_mask(masked_layer(mask), {0, 0, 8000, 6000}).has_value());
  // A request that narrows the area computes.
  EXPECT_TRUE(combined_mask(masked_layer(mask), {0, 0, 8000, 64}).has_value());
}

TEST(CombinedMask, The65thMaskEvictsTheLeastRecentlyUsed) {
  purge_cache();
  const Layer layer = masked_layer(revealing({0, 0, 4, 4}, 1.0f));
  std::vector<Rect> rects;
  for (std::int32_t i = 0; i < 65; ++i) rects.push_back({0, 0, 16 + i, 16});
  for (std::size_t i = 0; i < 64; ++i) ASSERT_TRUE(combined_mask(layer, rects[i]));
  EXPECT_EQ(held_count(), 64u);
  ASSERT_TRUE(combined_mask(layer, rects[0]));  // a hit: now the most recent
  ASSERT_TRUE(combined_mask(layer, rects[64]));
  EXPECT_EQ(held_count(), 64u);
  EXPECT_TRUE(held(key(layer, rects[0])));
  EXPECT_FALSE(held(key(layer, rects[1])));
  EXPECT_TRUE(held(key(layer, rects[2])));
  EXPECT_TRUE(held(key(layer, rects[64])));
}

TEST(CombinedMask, ConcurrentRequestsShareOneBuild) {
  purge_cache();
  const Layer layer = masked_layer(revealing({100, 100, 400, 400}, 6.0f));
  const Rect r{0, 0, 512, 512};
  constexpr int kThreads = 8;
  std::vector<std::optional<Surface>> results(kThreads);
  std::latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = combined_mask(layer, r);
      });
    }
  }
  // One build: every requester holds the same tiles (a second build would
  // have made tiles of its own).
  ASSERT_TRUE(results[0]);
  ASSERT_FALSE(results[0]->tiles().empty());
  for (int i = 1; i < kThreads; ++i) {
    ASSERT_TRUE(results[i]) << i;
    ASSERT_EQ(results[i]->tiles().size(), results[0]->tiles().size()) << i;
    auto it = results[0]->tiles().begin();
    for (const auto& [pos, tile] : results[i]->tiles()) {
      EXPECT_TRUE(tile.same_tile(it->second)) << i;
      ++it;
    }
  }
  EXPECT_EQ(held_count(), 1u);
}

// Registers a build cell for `k` as combined_mask does.
std::shared_ptr<Cell> register_build(std::uint64_t k) {
  auto cell = std::make_shared<Cell>();
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  c.pending.insert_or_assign(k, cell);
  return cell;
}

std::uint64_t generation() {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  return c.generation;
}

TEST(CombinedMask, ABuildAcrossAPurgeIsReturnedButNotKept) {
  purge_cache();
  const Layer layer = masked_layer(revealing({0, 0, 10, 10}, 1.0f));
  const Rect r{0, 0, 40, 40};
  const std::uint64_t k = key(layer, r);
  const std::uint64_t before = generation();
  auto cell = register_build(k);
  EXPECT_EQ(purge_cache(), 0u);
  EXPECT_EQ(generation(), before + 1);
  const Built built = finish_mask(layer, r, k, cell, before);
  ASSERT_TRUE(built);
  EXPECT_EQ(value_at(*built, 5, 5), 1.0f);
  EXPECT_FALSE(held(k));
  ASSERT_NE(cell->get(), nullptr);  // the cell holds the result for its waiters
  // Once the last requester lets the cell go, the next request builds again
  // and keeps the mask; a purge reports its bytes.
  cell.reset();
  const auto again = combined_mask(layer, r);
  ASSERT_TRUE(again);
  EXPECT_TRUE(held(k));
  const std::uint64_t bytes = cache_bytes();
  EXPECT_GT(bytes, 0u);
  EXPECT_EQ(purge_cache(), bytes);
  EXPECT_EQ(cache_bytes(), 0u);
  EXPECT_EQ(held_count(), 0u);
}

CacheEntry fake_entry(std::uint64_t bytes) {
  return CacheEntry{std::nullopt, 0, bytes, Surface::new_(kRgba8)};
}

TEST(CombinedMask, FilingKeepsTheByteLimit) {
  purge_cache();
  const std::uint64_t g = generation();
  const auto a = register_build(1);
  const auto b = register_build(2);
  const auto big = register_build(3);
  EXPECT_TRUE(file_mask(1, a.get(), g, fake_entry(500'000'000)));
  EXPECT_TRUE(file_mask(2, b.get(), g, fake_entry(300'000'000)));  // fits beside it
  EXPECT_EQ(cache_bytes(), 800'000'000u);
  EXPECT_TRUE(file_mask(1, a.get(), g, fake_entry(505'306'368)));  // replaces its own key
  EXPECT_EQ(cache_bytes(), 805'306'368u);
  EXPECT_FALSE(file_mask(3, big.get(), g, fake_entry(MAX_BYTES + 1)));  // never kept
  EXPECT_EQ(held_count(), 2u);
  // Refiling key 1 made it the most recent: key 2 is the oldest and leaves.
  EXPECT_TRUE(file_mask(3, big.get(), g, fake_entry(10)));
  EXPECT_TRUE(held(1));
  EXPECT_FALSE(held(2));
  EXPECT_EQ(cache_bytes(), 505'306'378u);
  // A cell that is no longer the pending one, or an old generation: refused.
  const auto stale = std::make_shared<Cell>();
  EXPECT_FALSE(file_mask(2, stale.get(), g, fake_entry(1)));
  EXPECT_FALSE(file_mask(2, b.get(), g + 1, fake_entry(1)));
  EXPECT_FALSE(held(2));
  purge_cache();
}

}  // namespace
}  // namespace marblewick_compose::masks
