// Pixel layer masks: the two starting masks, single values and rectangle
// reads with density, and equality.

#include "libs/doc/mask.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "libs/raster/tile.hpp"

namespace marblewick_doc {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using marblewick_raster::Surface;

constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};
constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

void write_value(LayerMask& mask, std::int32_t x, std::int32_t y, float v) {
  const std::array<float, 1> sample{v};
  mask.surface.write_pixel(x, y, sample);
}

std::vector<float> values_of(const LayerMask& mask, const Rect& rect) {
  std::vector<float> out;
  mask.values_into(rect, out);
  return out;
}

// value() over the rectangle, row by row, to hold against values_into.
std::vector<float> pointwise(const LayerMask& mask, const Rect& rect) {
  std::vector<float> out;
  for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
    for (std::int32_t x = rect.x0; x < rect.x1; ++x) out.push_back(mask.value(x, y));
  }
  return out;
}

// Equal bit for bit (so -0 and 0 differ, NaN matches NaN).
void expect_same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a[i]), std::bit_cast<std::uint32_t>(b[i]))
        << "at " << i << ": " << a[i] << " vs " << b[i];
  }
}

TEST(Mask, StartingMasks) {
  for (const auto& [mask, byte] : {std::pair{LayerMask::reveal_all(), std::uint8_t{255}},
                                   std::pair{LayerMask::hide_all(), std::uint8_t{0}}}) {
    EXPECT_EQ(mask.surface.format(), kGray8);
    EXPECT_TRUE(mask.surface.tiles().empty());
    ASSERT_EQ(mask.surface.default_bytes().size(), 1u);
    EXPECT_EQ(mask.surface.default_bytes()[0], byte);
    EXPECT_EQ(mask.density, 1.0f);
    EXPECT_EQ(mask.feather, 0.0f);
    EXPECT_TRUE(mask.enabled);
    EXPECT_TRUE(mask.linked);
  }
}

TEST(Mask, ValuesWithoutTilesAnywhereOnThePlane) {
  LayerMask half = LayerMask::hide_all();
  half.density = 0.5f;
  LayerMask off = LayerMask::hide_all();
  off.enabled = false;
  struct Case {
    const char* name;
    LayerMask mask;
    float expected;
  };
  const Case cases[] = {
      {"reveal all", LayerMask::reveal_all(), 1.0f},
      {"hide all", LayerMask::hide_all(), 0.0f},
      {"hide all at density 0.5", half, 0.5f},
      {"hide all disabled", off, 1.0f},
  };
  const std::array<std::array<std::int32_t, 2>, 6> points{
      {{0, 0}, {-1, -1}, {kMin, kMin}, {kMax, kMax}, {100000, -100000}, {kMin, kMax}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [x, y] : points) EXPECT_EQ(c.mask.value(x, y), c.expected) << x << ", " << y;
    // Across tile edges, negative tiles included, and at the plane's corner.
    for (const Rect rect : {Rect{-3, -2, 4, 1}, Rect{kMax - 2, kMax - 1, kMax, kMax}}) {
      const std::vector<float> all = values_of(c.mask, rect);
      ASSERT_EQ(all.size(), static_cast<std::size_t>(rect.width() * rect.height()));
      for (const float v : all) EXPECT_EQ(v, c.expected);
    }
  }
}

TEST(Mask, StoredTileAtMinusOneReadsItsLastPixel) {
  LayerMask mask = LayerMask::hide_all();
  write_value(mask, -1, -1, 51.0f / 255.0f);
  ASSERT_EQ(mask.surface.tiles().size(), 1u);
  const auto* tile = mask.surface.tile(TileCoord{-1, -1});
  ASSERT_NE(tile, nullptr);
  {
    const auto lease = (*tile)->bytes();
    const auto bytes = marblewick_raster::as_u8(lease.bytes());
    EXPECT_EQ(bytes[255 * 256 + 255], 51);
    EXPECT_EQ(bytes[255 * 256 + 254], 0);
  }
  EXPECT_EQ(mask.value(-1, -1), 51.0f / 255.0f);
  EXPECT_EQ(mask.value(-2, -1), 0.0f);      // same tile, unwritten pixel
  EXPECT_EQ(mask.value(-256, -256), 0.0f);  // same tile, first pixel
  EXPECT_EQ(mask.value(0, 0), 0.0f);        // no tile there: the default pixel
  EXPECT_EQ(mask.value(255, 255), 0.0f);
  EXPECT_EQ(values_of(mask, Rect{-2, -1, 1, 0}), (std::vector<float>{0.0f, 51.0f / 255.0f, 0.0f}));
  // Reading leaves the tile shared and unchanged.
  const LayerMask copy = mask;
  (void)copy.value(-1, -1);
  EXPECT_TRUE(copy.surface.tile(TileCoord{-1, -1})->same_tile(*tile));
  EXPECT_EQ(tile->strong_count(), 2u);
}

TEST(Mask, DensityInBothReads) {
  // One stored pixel of 0.2 (byte 51) at (1, 0) beside default pixels of 0.
  const float v = 51.0f / 255.0f;
  struct Case {
    float density;
    float at_stored;
    float at_default;
  };
  const Case cases[] = {
      {0.5f, 1.0f - (1.0f - v) * 0.5f, 0.5f},
      {0.25f, 1.0f - (1.0f - v) * 0.25f, 0.75f},
      {1.0f, v, 0.0f},
      // A density above 1 counts as 1 in both reads, not 1 - 0.8 x 2 = -0.6.
      {2.0f, v, 0.0f},
      {kInf, v, 0.0f},
      {kNaN, v, 0.0f},
      // No effect at 0; a negative density counts as 0, not 1 + 0.8 = 1.8.
      {0.0f, 1.0f, 1.0f},
      {-0.0f, 1.0f, 1.0f},
      {-1.0f, 1.0f, 1.0f},
      {-kInf, 1.0f, 1.0f},
  };
  const Rect rect{0, 0, 3, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    LayerMask mask = LayerMask::hide_all();
    write_value(mask, 1, 0, v);
    mask.density = c.density;
    EXPECT_EQ(mask.value(1, 0), c.at_stored);
    EXPECT_EQ(mask.value(0, 0), c.at_default);   // in the stored tile
    EXPECT_EQ(mask.value(-5, 9), c.at_default);  // no tile
    const std::vector<float> all = values_of(mask, rect);
    EXPECT_EQ(all, (std::vector<float>{c.at_default, c.at_stored, c.at_default, c.at_default,
                                       c.at_default, c.at_default}));
    expect_same_bits(all, pointwise(mask, rect));
  }
  // The worked example: 0.2 at density 0.5 is 0.6.
  LayerMask mask = LayerMask::hide_all();
  write_value(mask, 1, 0, v);
  mask.density = 0.5f;
  EXPECT_NEAR(mask.value(1, 0), 0.6f, 1e-6f);
}

TEST(Mask, BothReadsAgreeOnEveryByte) {
  LayerMask mask = LayerMask::hide_all();
  std::vector<float> row(256);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<float>(i) / 255.0f;
  const Rect rect{-128, 3, 128, 4};  // two tiles, negative and positive
  mask.surface.write_region(rect, row);
  for (const float density : {1.0f, 1.5f, 0.75f, 0.1f, kNaN, -0.25f}) {
    SCOPED_TRACE(density);
    mask.density = density;
    expect_same_bits(values_of(mask, rect), pointwise(mask, rect));
  }
  mask.density = 1.0f;
  EXPECT_EQ(values_of(mask, rect), row);  // full density: the bytes as read
}

TEST(Mask, RectangleEdges) {
  LayerMask mask = LayerMask::hide_all();
  std::vector<float> out{7.0f, 8.0f};
  mask.values_into(Rect{}, out);
  EXPECT_TRUE(out.empty());
  out = {7.0f};
  mask.values_into(Rect{5, 5, 2, 9}, out);  // inverted
  EXPECT_TRUE(out.empty());

  mask.enabled = false;
  EXPECT_EQ(values_of(mask, Rect{0, 0, 3, 2}), std::vector<float>(6, 1.0f));
  EXPECT_TRUE(values_of(mask, Rect{}).empty());

  // The caller's storage is reused.
  mask.enabled = true;
  out.assign(100, 9.0f);
  const float* data = out.data();
  mask.values_into(Rect{0, 0, 5, 4}, out);
  EXPECT_EQ(out.data(), data);
  EXPECT_EQ(out, std::vector<float>(20, 0.0f));
}

TEST(Mask, ManySamplesReadTheFirst) {
  // A mask surface with several samples a pixel reads its first sample.
  LayerMask mask{.surface = Surface::new_(kRgba8)};
  const std::array<float, 4> pixel{0.2f, 0.4f, 0.6f, 0.8f};
  mask.surface.write_pixel(2, 1, pixel);
  mask.surface.write_pixel(-300, 1, pixel);
  const float red = 51.0f / 255.0f;
  EXPECT_EQ(mask.value(2, 1), red);
  EXPECT_EQ(mask.value(-300, 1), red);
  EXPECT_EQ(mask.value(3, 1), 0.0f);
  const Rect rect{0, 0, 4, 2};
  EXPECT_EQ(values_of(mask, rect),
            (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, red, 0.0f}));
  mask.density = 0.5f;
  expect_same_bits(values_of(mask, rect), pointwise(mask, rect));
  expect_same_bits(values_of(mask, Rect{-301, 0, -299, 2}),
                   pointwise(mask, Rect{-301, 0, -299, 2}));
}

TEST(Mask, Equality) {
  const LayerMask base = LayerMask::reveal_all();
  EXPECT_EQ(base, LayerMask::reveal_all());
  EXPECT_NE(base, LayerMask::hide_all());

  struct Change {
    const char* name;
    void (*apply)(LayerMask&);
    bool equal;
  };
  const Change changes[] = {
      {"density", [](LayerMask& m) { m.density = 0.5f; }, false},
      {"feather", [](LayerMask& m) { m.feather = 2.0f; }, false},
      {"feather negative zero", [](LayerMask& m) { m.feather = -0.0f; }, true},
      {"enabled", [](LayerMask& m) { m.enabled = false; }, false},
      {"linked", [](LayerMask& m) { m.linked = false; }, false},
      {"pixel", [](LayerMask& m) { write_value(m, 4, 4, 0.0f); }, false},
      // Structural: a stored tile of default pixels is not the same surface.
      {"tile of default pixels", [](LayerMask& m) { write_value(m, 4, 4, 1.0f); }, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    LayerMask changed = base;
    c.apply(changed);
    EXPECT_EQ(changed == base, c.equal);
  }

  // A copy shares its tiles and compares equal; floats compare as numbers.
  LayerMask painted = LayerMask::hide_all();
  write_value(painted, 300, -4, 0.5f);
  const LayerMask copy = painted;
  EXPECT_EQ(copy, painted);
  LayerMask nan = painted;
  nan.density = kNaN;
  EXPECT_NE(nan, nan);
  LayerMask zero = painted;
  zero.density = 0.0f;
  LayerMask negative_zero = painted;
  negative_zero.density = -0.0f;
  EXPECT_EQ(zero, negative_zero);
}

}  // namespace
}  // namespace marblewick_doc
