// The reduced render against an alpha-weighted box average of the full
// render, and its cell, damage and band arithmetic.

#include "libs/compose/reduced.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "libs/compose/render.hpp"
#include "libs/doc/document.hpp"

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_compose::Buffer;
using marblewick_compose::Pixel;
using marblewick_compose::render_reduced_in_bands;
using marblewick_geom::Rect;

doc::Document document(std::uint32_t w, std::uint32_t h) {
  doc::Document d;
  d.width = w;
  d.height = h;
  return d;
}

doc::Layer painted(const Pixel& colour, const Rect& where) {
  doc::Layer layer = doc::Layer::raster("painted", {ColorMode::Rgb, SampleType::F32, true});
  std::get<doc::Raster>(layer.content).surface.fill_rect(where, colour);
  return layer;
}

// A layer whose pixels all differ, so no storage tile is flat.
doc::Layer gradient(const Rect& where) {
  doc::Layer layer = doc::Layer::raster("gradient", {ColorMode::Rgb, SampleType::F32, true});
  std::vector<float> samples;
  for (std::int32_t y = where.y0; y < where.y1; ++y) {
    for (std::int32_t x = where.x0; x < where.x1; ++x) {
      samples.insert(samples.end(), {float(x % 17) / 16.0f, float(y % 13) / 12.0f, 0.5f,
                                     0.25f + float((x + y) % 4) / 4.0f});
    }
  }
  std::get<doc::Raster>(layer.content).surface.write_region(where, samples);
  return layer;
}

// The box average of the full render, summed source row by source row,
// columns left to right, as the reduced render sums.
Buffer box_average(const doc::Document& d, const Rect& src, std::uint64_t w, std::uint64_t h) {
  const Buffer full = marblewick_compose::render_tiled(d, src, 256);
  const std::uint64_t W = src.width(), H = src.height();
  auto start = [](std::uint64_t j, std::uint64_t n, std::uint64_t m) { return j * n / m; };
  auto end = [&](std::uint64_t j, std::uint64_t n, std::uint64_t m) {
    return std::min(std::max((j + 1) * n / m, start(j, n, m) + 1), n);
  };
  Buffer out = Buffer::transparent({0, 0, int(w), int(h)});
  for (std::uint64_t l = 0; l < h; ++l) {
    std::vector<std::array<float, 4>> sums(w, {0, 0, 0, 0});
    for (std::uint64_t r = start(l, H, h); r < end(l, H, h); ++r) {
      for (std::uint64_t j = 0; j < w; ++j) {
        for (std::uint64_t i = start(j, W, w); i < end(j, W, w); ++i) {
          const Pixel& p = full.pixels[r * W + i];
          sums[j][0] += p[0] * p[3];
          sums[j][1] += p[1] * p[3];
          sums[j][2] += p[2] * p[3];
          sums[j][3] += p[3];
        }
      }
    }
    for (std::uint64_t j = 0; j < w; ++j) {
      const float n = float((end(j, W, w) - start(j, W, w)) * (end(l, H, h) - start(l, H, h)));
      const auto& s = sums[j];
      out.pixels[l * w + j] = s[3] > 0 ? Pixel{s[0] / s[3], s[1] / s[3], s[2] / s[3], s[3] / n}
                                       : Pixel{0, 0, 0, 0};
    }
  }
  return out;
}

TEST(ReducedRender, BandedPathIsTheBoxAverageBitForBit) {
  doc::Document d = document(300, 200);
  d.layers = {gradient({0, 0, 300, 200})};
  d.layers[0].blend = marblewick_color::blend::BlendMode::Dissolve;  // forces the banded path
  const Buffer reduced = render_reduced_in_bands(d, {0, 0, 300, 200}, 90, 70, std::nullopt);
  const Buffer expected = box_average(d, {0, 0, 300, 200}, 90, 70);
  ASSERT_EQ(reduced.rect, (Rect{0, 0, 90, 70}));
  EXPECT_EQ(reduced.pixels, expected.pixels);
}

TEST(ReducedRender, FlatTilePathMatchesTheBoxAverage) {
  doc::Document d = document(600, 520);
  d.layers = {painted({1, 0, 0, 1}, {0, 0, 300, 520}), painted({0, 0, 1, 0.5f}, {100, 0, 600, 260})};
  const Buffer reduced = render_reduced_in_bands(d, {0, 0, 600, 520}, 70, 33, std::nullopt);
  const Buffer expected = box_average(d, {0, 0, 600, 520}, 70, 33);
  ASSERT_EQ(reduced.pixels.size(), expected.pixels.size());
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(reduced.pixels[i][c], expected.pixels[i][c], 1e-6f) << i;
  }
}

TEST(ReducedRender, HalfOpaqueCellKeepsItsColour) {
  doc::Document d = document(2, 1);
  d.layers = {painted({1, 0, 0, 1}, {0, 0, 1, 1})};
  const Buffer reduced = render_reduced_in_bands(d, {0, 0, 2, 1}, 1, 1, std::nullopt);
  ASSERT_EQ(reduced.pixels.size(), 1u);
  EXPECT_EQ(reduced.pixels[0], (Pixel{1, 0, 0, 0.5f}));
}

TEST(ReducedRender, SizesDamageAndDegenerateSources) {
  const doc::Document d = document(1000, 1000);
  // Never larger than the source: rendered one to one.
  EXPECT_EQ(render_reduced_in_bands(document(500, 400), {0, 0, 500, 400}, 2000, 2000, std::nullopt).rect,
            (Rect{0, 0, 500, 400}));
  // Damaged columns 5..6 of 1000 reduced to 300 touch output column 1 only.
  const Buffer damaged = render_reduced_in_bands(d, {0, 0, 1000, 1000}, 300, 300, Rect{5, 0, 6, 1000});
  EXPECT_EQ(damaged.rect.x0, 1);
  EXPECT_EQ(damaged.rect.x1, 2);
  // Width 0: transparent at the clamped size, or nothing with damage.
  const Buffer flat = render_reduced_in_bands(d, {0, 0, 0, 10}, 0, 5, std::nullopt);
  EXPECT_EQ(flat.rect, (Rect{0, 0, 1, 5}));
  EXPECT_EQ(render_reduced_in_bands(d, {0, 0, 0, 10}, 4, 4, Rect{0, 0, 1, 1}).rect, Rect{});
  EXPECT_EQ(render_reduced_in_bands(d, {0, 0, 10, 10}, 4, 4, Rect{50, 50, 60, 60}).rect, Rect{});
}

}  // namespace
