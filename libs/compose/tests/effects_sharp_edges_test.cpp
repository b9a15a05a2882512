#include "libs/compose/effects/sharp_edges.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "libs/compose/effects/par_units.hpp"

namespace marblewick_compose::effects {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INV_SQRT2 = 0.70710678f;

// A w x h map whose column x has coverage column(x) in every row.
Map columns(std::size_t w, std::size_t h, const std::function<float(std::size_t)>& column) {
  Map m = Map::new_(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) m.data[y * w + x] = column(x);
  }
  return m;
}

// The anti-aliased half-plane x + y < c: a pixel whose centre lies d = c -
// (x + y) from the line along the diagonal sum is covered by the triangular
// distribution's share below d.
Map diagonal(std::size_t n, float c) {
  Map m = Map::new_(n, n);
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) {
      const float d = c - static_cast<float>(x + y);
      m.data[y * n + x] = d <= -1.0f ? 0.0f
                          : d >= 1.0f ? 1.0f
                          : d <= 0.0f ? (1.0f + d) * (1.0f + d) / 2.0f
                                      : 1.0f - (1.0f - d) * (1.0f - d) / 2.0f;
    }
  }
  return m;
}

const EdgePixel* edge(const SharpEdges& t, std::size_t x, std::size_t y) {
  const std::uint32_t slot = t.index.at(y * t.width + x);
  return slot == 0 ? nullptr : &t.edges.at(slot - 1);
}

TEST(EffectsEdgeOffset, CoverageToSignedDistance) {
  struct Case {
    float coverage, p, q, offset;
  };
  const Case cases[] = {
      {0.25f, 1.0f, 0.0f, -0.25f},  // axis-aligned: coverage - 0.5
      {0.75f, 0.0f, 1.0f, 0.25f},
      {0.5f, 1.0f, 0.0f, -0.0f},
      {0.0f, 1.0f, 0.0f, -0.5f},
      {1.5f, 1.0f, 0.0f, 0.5f},  // clamped to the pixel
      {0.875f, INV_SQRT2, INV_SQRT2, 0.35355338f},  // 45 degrees, corner triangle
      {0.125f, INV_SQRT2, INV_SQRT2, -0.35355338f},
      {0.25f, NaN, 1.0f, -0.29289322f},  // a NaN weight gives way to the other: 1, 1
      {NaN, 1.0f, 0.0f, 0.0f},
      {std::numeric_limits<float>::infinity(), 1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float got = edge_offset(c.coverage, c.p, c.q);
    EXPECT_NEAR(got, c.offset, 1e-6f) << c.coverage << " " << c.p << " " << c.q;
    EXPECT_EQ(std::signbit(got), std::signbit(c.offset)) << c.coverage;
  }
}

TEST(EffectsSharpEdges, HardEdgesAndUnusableMapsHaveNoEdgePixels) {
  const SharpEdges hard = sharp_edges(columns(8, 6, [](std::size_t x) { return x < 4 ? 0.0f : 1.0f; }));
  EXPECT_TRUE(hard.edges.empty());
  EXPECT_EQ(hard.index, std::vector<std::uint32_t>(48, 0));
  // A soft ramp wider than a pixel touches no empty and full pixel at once.
  EXPECT_TRUE(sharp_edges(columns(8, 3, [](std::size_t x) { return x / 7.0f; })).edges.empty());
  for (const Map& bad : {Map{{1.0f, 0.5f}, 3, 1}, Map{{}, 0, 4}, Map{{}, 4, 0}}) {
    const SharpEdges t = sharp_edges(bad);
    EXPECT_TRUE(t.index.empty());
    EXPECT_TRUE(t.edges.empty());
    EXPECT_EQ(t.width, bad.width);
    EXPECT_EQ(t.height, bad.height);
  }
}

TEST(EffectsSharpEdges, StraightVerticalAndHorizontalRims) {
  // Rim column 3 at 0.25 between empty and full columns.
  const SharpEdges v = sharp_edges(columns(8, 8, [](std::size_t x) {
    return x < 3 ? 0.0f : x == 3 ? 0.25f : 1.0f;
  }));
  ASSERT_EQ(v.edges.size(), 8u);
  for (std::size_t y = 0; y < 8; ++y) {
    const EdgePixel* e = edge(v, 3, y);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pixel, y * 8 + 3);
    EXPECT_EQ(e->coverage, 0.25f);
    EXPECT_NEAR(e->normal[0], 1.0f, 1e-6f);
    EXPECT_NEAR(e->normal[1], 0.0f, 1e-6f);
    EXPECT_NEAR(e->offset, -0.25f, 1e-6f);
  }
  // Rim row at 0.75, full above and empty below: its edge line lies 0.25
  // below the pixel centres.
  Map hmap = Map::new_(6, 6);
  for (std::size_t x = 0; x < 6; ++x) {
    for (std::size_t y = 0; y < 2; ++y) hmap.data[y * 6 + x] = 1.0f;
    hmap.data[2 * 6 + x] = 0.75f;
  }
  const SharpEdges h = sharp_edges(hmap);
  ASSERT_EQ(h.edges.size(), 6u);
  for (const EdgePixel& e : h.edges) {
    EXPECT_EQ(e.pixel / 6, 2u);
    EXPECT_NEAR(e.normal[0], 0.0f, 1e-6f);
    EXPECT_NEAR(e.normal[1], -1.0f, 1e-6f);
    EXPECT_NEAR(e.offset, 0.25f, 1e-6f);
  }
}

TEST(EffectsSharpEdges, DiagonalRimGetsTheLineNormalAndExactOffsets) {
  const std::size_t n = 24;
  const Map m = diagonal(n, 23.5f);
  const SharpEdges t = sharp_edges(m);
  ASSERT_FALSE(t.edges.empty());
  for (std::size_t y = 3; y + 3 < n; ++y) {
    for (std::size_t x = 3; x + 3 < n; ++x) {
      const float d = 23.5f - static_cast<float>(x + y);
      const EdgePixel* e = edge(t, x, y);
      if (std::fabs(d) != 0.5f) {
        EXPECT_EQ(e, nullptr) << x << " " << y;
        continue;
      }
      ASSERT_NE(e, nullptr) << x << " " << y;
      EXPECT_NEAR(e->normal[0], -INV_SQRT2, 1e-5f);
      EXPECT_NEAR(e->normal[1], -INV_SQRT2, 1e-5f);
      EXPECT_NEAR(e->offset, d * INV_SQRT2, 1e-5f);
    }
  }
}

TEST(EffectsSharpEdges, HalfOpacityFindsTheSameRim) {
  const Map full = diagonal(20, 19.5f);
  Map half = full;
  for (float& v : half.data) v *= 0.5f;
  const SharpEdges a = sharp_edges(full);
  const SharpEdges b = sharp_edges(half);
  EXPECT_EQ(a.index, b.index);
  ASSERT_EQ(a.edges.size(), b.edges.size());
  EXPECT_EQ(std::memcmp(a.edges.data(), b.edges.data(), a.edges.size() * sizeof(EdgePixel)), 0);
}

TEST(EffectsSharpEdges, AnIsolatedRimPixelKeepsItsSobelNormal) {
  // One rim pixel beside one full pixel: too few neighbours to fit a line.
  Map m = Map::new_(5, 5);
  m.data[2 * 5 + 1] = 1.0f;
  m.data[2 * 5 + 2] = 0.5f;
  const SharpEdges t = sharp_edges(m);
  ASSERT_EQ(t.edges.size(), 1u);
  EXPECT_EQ(t.edges[0].pixel, 12u);
  EXPECT_EQ(t.edges[0].normal, (std::array<float, 2>{-1.0f, 0.0f}));
  EXPECT_EQ(t.edges[0].offset, -0.0f);
}

TEST(EffectsSharpEdges, RimAtTheBorderRepeatsTheBorderPixel) {
  // A rim at the top row of a vertical edge: the Sobel samples above the map
  // repeat row 0, so the normal stays horizontal before refinement too.
  Map m = columns(4, 2, [](std::size_t x) { return x == 0 ? 0.0f : x == 1 ? 0.5f : 1.0f; });
  const SharpEdges t = sharp_edges(m);
  ASSERT_EQ(t.edges.size(), 2u);
  for (const EdgePixel& e : t.edges) EXPECT_EQ(e.normal, (std::array<float, 2>{1.0f, 0.0f}));
}

// Several anti-aliased discs on a 512 x 512 map: enough pixels and edge
// pixels for both passes to use threads.
Map discs() {
  const std::size_t n = 512;
  Map m = Map::new_(n, n);
  const float centres[][3] = {{128, 128, 100}, {380, 140, 90}, {140, 380, 110}, {370, 370, 120}};
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const float px = static_cast<float>(x) - 0.375f + 0.25f * static_cast<float>(sx);
          const float py = static_cast<float>(y) - 0.375f + 0.25f * static_cast<float>(sy);
          for (const auto& c : centres) {
            if (std::hypot(px - c[0], py - c[1]) < c[2]) {
              ++inside;
              break;
            }
          }
        }
      }
      m.data[y * n + x] = static_cast<float>(inside) / 16.0f;
    }
  }
  return m;
}

TEST(EffectsSharpEdges, PoolEqualsOneThread) {
  const Map m = discs();
  const SharpEdges pooled = sharp_edges(m);
  ASSERT_GE(pooled.edges.size(), REFINE_THREADS_FROM);
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  const SharpEdges single = sharp_edges(m);
  EXPECT_EQ(pooled.index, single.index);
  ASSERT_EQ(pooled.edges.size(), single.edges.size());
  EXPECT_EQ(std::memcmp(pooled.edges.data(), single.edges.data(),
                        pooled.edges.size() * sizeof(EdgePixel)),
            0);
}

TEST(EffectsEdgeDistance, StraightEdge) {
  // Rim column 3 at 0.5, full to the right: the edge line is x = 3.
  const SharpEdges t = sharp_edges(columns(10, 9, [](std::size_t x) {
    return x < 3 ? 0.0f : x == 3 ? 0.5f : 1.0f;
  }));
  struct Case {
    std::size_t px, py, col, row;
    bool inside;
    std::optional<float> distance;
  };
  const Case cases[] = {
      {6, 4, 3, 4, true, 3.0f},
      {0, 4, 3, 4, false, 3.0f},
      {0, 4, 3, 4, true, std::nullopt},  // the empty side, asked for inside
      {3, 4, 3, 4, true, std::nullopt},  // on the line: not strictly inside
      {6, 4, 3, 0, true, 3.0f},  // far along the edge: the window near the foot finds row 4
      {6, 4, 5, 4, true, std::nullopt},  // not an edge pixel
      {6, 4, 10, 4, true, std::nullopt},  // outside the map
  };
  for (const Case& c : cases) {
    const auto got = edge_distance(t, c.px, c.py, c.col, c.row, c.inside);
    ASSERT_EQ(got.has_value(), c.distance.has_value()) << c.px << " " << c.col << " " << c.row;
    if (got) {
      EXPECT_NEAR(*got, *c.distance, 1e-5f) << c.px << " " << c.col << " " << c.row;
    }
  }
  // The rim at 0.25 puts the line a quarter pixel into the column.
  const SharpEdges quarter = sharp_edges(columns(10, 9, [](std::size_t x) {
    return x < 3 ? 0.0f : x == 3 ? 0.25f : 1.0f;
  }));
  EXPECT_NEAR(*edge_distance(quarter, 6, 4, 3, 4, true), 2.75f, 1e-5f);
  EXPECT_NEAR(*edge_distance(quarter, 1, 4, 3, 4, false), 2.25f, 1e-5f);
}

TEST(EffectsEdgeDistance, DiagonalEdge) {
  const std::size_t n = 24;
  const SharpEdges t = sharp_edges(diagonal(n, 23.5f));
  // (8, 8) lies 7.5 / sqrt 2 inside the line x + y = 23.5; (12, 11) is a rim
  // pixel near its foot.
  ASSERT_NE(edge(t, 12, 11), nullptr);
  EXPECT_NEAR(*edge_distance(t, 8, 8, 12, 11, true), 7.5f * INV_SQRT2, 1e-4f);
  EXPECT_NEAR(*edge_distance(t, 14, 14, 12, 11, false), 4.5f * INV_SQRT2, 1e-4f);
  EXPECT_FALSE(edge_distance(t, 14, 14, 12, 11, true).has_value());
}

}  // namespace
}  // namespace marblewick_compose::effects
