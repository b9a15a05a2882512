#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "libs/base/json/entry.hpp"
#include "libs/base/panic.hpp"
#include "libs/color/cmyk_space.hpp"
#include "libs/color/convert.hpp"
#include "libs/testing/color/cmyk_profiles.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/raster/surface.hpp"
#include "libs/testing/scratch/scratch_pressure.hpp"
#include "libs/raster/tile_write.hpp"

namespace marblewick_raster {
namespace {

namespace convert = marblewick_color::convert;
using marblewick_base::Panic;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using Bytes = std::vector<std::uint8_t>;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr PixelFormat kRgb8{ColorMode::Rgb, SampleType::U8, false};
constexpr PixelFormat kRgb16{ColorMode::Rgb, SampleType::U16, false};
constexpr PixelFormat kGray16{ColorMode::Grayscale, SampleType::U16, false};
constexpr PixelFormat kRgbaF{ColorMode::Rgb, SampleType::F32, true};

Bytes pixel_at(const Tile& tile, std::size_t index) {
  const auto lease = tile.bytes();
  const auto bytes = as_u8(lease.bytes()).subspan(index * tile.pixel_bytes(), tile.pixel_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

void set_pixel(Tile& tile, std::size_t index, const Bytes& pixel) {
  auto lease = tile.bytes_mut();
  std::memcpy(lease.bytes().data() + index * pixel.size(), pixel.data(), pixel.size());
}

// Every byte of the tile from a pattern that depends on `seed`.
void scribble(Tile& tile, std::uint32_t seed) {
  auto lease = tile.bytes_mut();
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::byte& b : lease.bytes()) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::byte>(state >> 24);
  }
}

Bytes u16_bytes(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

Bytes f32_bytes(std::initializer_list<float> values) {
  Bytes out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

// ---- Whole-surface conversion ---------------------------------------------------------

TEST(RasterConvert, SurfaceWithoutTilesConvertsItsDefaultPixel) {
  const Surface transparent = Surface::new_(kRgba8);
  for (const bool fallible : {false, true}) {
    const Surface grey =
        fallible ? transparent.try_convert(kGray16).value() : transparent.convert(kGray16);
    EXPECT_EQ(grey.format(), kGray16);
    EXPECT_TRUE(grey.tiles().empty());
    EXPECT_EQ(Bytes(grey.default_bytes().begin(), grey.default_bytes().end()), u16_bytes(0));
  }
  // Opaque red: its luma, 0.299, in 16 bits.
  const Surface red = Surface::with_default(kRgba8, std::vector{1.0f, 0.0f, 0.0f, 1.0f});
  const Surface grey = red.convert(kGray16);
  EXPECT_EQ(Bytes(grey.default_bytes().begin(), grey.default_bytes().end()), u16_bytes(19595));
}

TEST(RasterConvert, SharedTilesConvertOnceAndShareNothingWithTheSource) {
  Surface source = Surface::new_(kRgba8);
  scribble(source.tile_mut({0, 0}), 1);
  source.put_tile({5, -3}, *source.tile({0, 0}));  // one tile at two positions
  scribble(source.tile_mut({-1, 2}), 2);
  const Surface before = source;

  const Surface result = source.convert(kRgb16);
  ASSERT_EQ(result.tiles().size(), 3u);
  EXPECT_TRUE(result.tile({0, 0})->same_tile(*result.tile({5, -3})));
  EXPECT_FALSE(result.tile({0, 0})->same_tile(*result.tile({-1, 2})));
  EXPECT_EQ(result.tile({0, 0})->strong_count(), 2u);
  std::set<std::uint64_t> source_serials;
  for (const auto& [pos, tile] : source.tiles()) source_serials.insert(tile.serial());
  for (const auto& [pos, tile] : result.tiles())
    EXPECT_FALSE(source_serials.contains(tile.serial()));
  EXPECT_EQ(source, before);
  EXPECT_EQ(source.tile({0, 0})->strong_count(), 4u);  // source, its copy, two positions each
}

TEST(RasterConvert, StoredDefaultTileStaysStored) {
  Surface source = Surface::new_(kRgba8);
  source.tile_mut({2, 2});
  const Surface result = source.convert(kGray16);
  ASSERT_NE(result.tile({2, 2}), nullptr);
  EXPECT_EQ(pixel_at(**result.tile({2, 2}), 777), u16_bytes(0));
}

// One stored pixel converted: the table of worked values and edges.
TEST(RasterConvert, PixelValuesConvertByTheEncodingRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    PixelFormat from, to;
    Bytes pixel, expected;
  };
  const Case cases[] = {
      {"rgba8 red half alpha to grey16", kRgba8, kGray16, {255, 0, 0, 128}, u16_bytes(19595)},
      {"u16 32896 to u8",
       kGray16,
       {ColorMode::Grayscale, SampleType::U8, false},
       u16_bytes(32896),
       {128}},
      {"rgb8 gains opaque alpha", kRgb8, kRgba8, {1, 2, 3}, {1, 2, 3, 255}},
      {"alpha dropped", kRgba8, kRgb8, {9, 8, 7, 0}, {9, 8, 7}},
      {"f32 clamped and rounded into u8",
       kRgbaF,
       kRgba8,
       f32_bytes({1.5f, -0.2f, 0.5f, nan}),
       {255, 0, 128, 0}},
      {"f32 infinities into u16",
       {ColorMode::Rgb, SampleType::F32, false},
       kRgb16,
       f32_bytes({inf, -inf, 0.5f}),
       [] {
         Bytes b = u16_bytes(65535);
         for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{32768}}) {
           const Bytes s = u16_bytes(v);
           b.insert(b.end(), s.begin(), s.end());
         }
         return b;
       }()},
      {"u8 to f32 unclamped path",
       kRgb8,
       {ColorMode::Rgb, SampleType::F32, false},
       {0, 255, 51},
       f32_bytes({0.0f, 1.0f, 0.2f})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s = Surface::new_(c.from);
    set_pixel(s.tile_mut({0, 0}), 300, c.pixel);
    const Surface out = s.convert(c.to);
    EXPECT_EQ(pixel_at(**out.tile({0, 0}), 300), c.expected);
  }
}

TEST(RasterConvert, U8ToU16MapsEveryByteTo257TimesIt) {
  const PixelFormat gray8{ColorMode::Grayscale, SampleType::U8, false};
  const PixelFormat gray16{ColorMode::Grayscale, SampleType::U16, false};
  Surface s = Surface::new_(gray8);
  Tile& tile = s.tile_mut({-1, -1});
  for (std::size_t k = 0; k < 256; ++k)
    set_pixel(tile, 256 * 7 + k, {static_cast<std::uint8_t>(k)});
  const Surface wide = s.convert(gray16);
  for (std::size_t k = 0; k < 256; ++k) {
    ASSERT_EQ(pixel_at(**wide.tile({-1, -1}), 256 * 7 + k),
              u16_bytes(static_cast<std::uint16_t>(257 * k)))
        << k;
  }
  EXPECT_EQ(wide.convert(gray8), s);  // and back
}

// Every pixel of a scribbled tile equals what the per-pixel helpers give,
// across modes (Cmyk and Lab through RGBA), alpha changes and sample types.
TEST(RasterConvert, EveryPixelEqualsThePerPixelConversion) {
  const PixelFormat pairs[][2] = {
      {kRgba8, {ColorMode::Lab, SampleType::U16, false}},
      {{ColorMode::Lab, SampleType::U8, true}, {ColorMode::Cmyk, SampleType::U8, true}},
      {{ColorMode::Cmyk, SampleType::U16, false}, {ColorMode::Grayscale, SampleType::F32, true}},
      {{ColorMode::Grayscale, SampleType::U8, true}, {ColorMode::Indexed, SampleType::U16, false}},
      {{ColorMode::Cmyk, SampleType::U8, true}, {ColorMode::Cmyk, SampleType::F32, false}},
  };
  for (const auto& [from, to] : pairs) {
    using marblewick_base::json::Layout;
    SCOPED_TRACE(marblewick_base::json::to_text(from, Layout::Compact) + " -> " +
                 marblewick_base::json::to_text(to, Layout::Compact));
    Surface s = Surface::new_(from);
    scribble(s.tile_mut({1, 0}), 7);
    const Surface out = s.convert(to);
    std::vector<float> samples(from.samples());
    Bytes expected(to.pixel_bytes());
    const auto in_lease = (*s.tile({1, 0}))->bytes();
    const auto out_lease = (*out.tile({1, 0}))->bytes();
    for (std::size_t i = 0; i < TILE_PIXELS; i += 61) {
      decode_samples(from.sample, as_u8(in_lease.bytes()).subspan(i * from.pixel_bytes()), samples);
      encode_pixel(to, convert_pixel(from, to, samples), expected);
      ASSERT_EQ(0,
                std::memcmp(expected.data(), as_u8(out_lease.bytes()).data() + i * to.pixel_bytes(),
                            expected.size()))
          << "pixel " << i;
    }
  }
}

TEST(RasterConvert, SameFormatGivesEqualPixelsInNewTiles) {
  Surface s = Surface::new_(kRgbaF);
  // Signed zeros and a NaN payload survive byte for byte.
  const std::uint32_t payload = 0x7fc01234u;
  float odd_nan;
  std::memcpy(&odd_nan, &payload, 4);
  set_pixel(s.tile_mut({0, 0}), 5, f32_bytes({-0.0f, odd_nan, 3.5f, -1.0f}));
  const Surface copy = s.convert(kRgbaF);
  EXPECT_EQ(copy, s);
  EXPECT_NE(copy.tile({0, 0})->serial(), s.tile({0, 0})->serial());
  EXPECT_EQ(pixel_at(**copy.tile({0, 0}), 5), f32_bytes({-0.0f, odd_nan, 3.5f, -1.0f}));
}

TEST(RasterConvert, CmykUsesTheCallersActiveSpace) {
  static const convert::ProfileBytes bytes =
      cmyk_profiles::share(cmyk_profiles::cmyk_profile_bytes(0.2f));
  const convert::CmykSpaceHandle space = convert::CmykSpace::for_profile(bytes);
  ASSERT_NE(space, nullptr);
  const PixelFormat cmyk{ColorMode::Cmyk, SampleType::F32, false};
  Surface s = Surface::new_(kRgb8);
  set_pixel(s.tile_mut({0, 0}), 0, {128, 128, 128});
  const Surface builtin = s.convert(cmyk);
  convert::with_cmyk_space(space, [&] {
    const Surface in_space = s.convert(cmyk);
    const std::vector<float> inks =
        from_rgba(cmyk, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f});
    Bytes expected(16);
    std::memcpy(expected.data(), inks.data(), 16);
    EXPECT_EQ(pixel_at(**in_space.tile({0, 0}), 0), expected);
    EXPECT_NE(in_space, builtin);
  });
}

TEST(RasterConvert, TryConvertFailureLeavesTheSourceAsItWas) {
  Surface source = Surface::new_(kRgba8);
  scribble(source.tile_mut({0, 0}), 3);
  const Surface before = source;
  const std::uint64_t serial = source.tile({0, 0})->serial();
  {
    marblewick_testing::ScratchPressure pressure;
    const auto result = source.try_convert(kGray16);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), AllocationError::scratch_unavailable());
  }
  EXPECT_EQ(source, before);
  EXPECT_EQ(source.tile({0, 0})->serial(), serial);
  EXPECT_EQ(source.tile({0, 0})->strong_count(), 2u);
  EXPECT_EQ(source.try_convert(kGray16).value(), source.convert(kGray16));
}

// ---- Tile writes -------------------------------------------------------------------------

TEST(RasterConvert, WriteTileWritesOnlyItsPartOfTheRectangle) {
  // The tile at (-1, 0) and the rectangle (-10, 5)-(10, 6): x = -10 ... -1 of
  // row 5 land in columns 246 ... 255; the rest keeps its bytes.
  Tile tile = Tile::filled(kRgb8, Bytes{7, 7, 7});
  const Rect rect{-10, 5, 10, 6};
  std::vector<float> data(20 * 3);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i) / 255.0f;
  write_tile(tile, -1, 0, rect, data, 20, 3, SampleType::U8);

  const auto lease = tile.bytes();
  const auto bytes = as_u8(lease.bytes());
  for (std::size_t i = 0; i < TILE_PIXELS; ++i) {
    const std::size_t x = i % 256, y = i / 256;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint8_t want =
          (y == 5 && x >= 246) ? static_cast<std::uint8_t>((x - 246) * 3 + c) : 7;
      ASSERT_EQ(bytes[i * 3 + c], want) << x << "," << y;
    }
  }
  // A cell the rectangle misses is not touched.
  Tile other = Tile::filled(kRgb8, Bytes{7, 7, 7});
  write_tile(other, 1, 0, rect, data, 20, 3, SampleType::U8);
  EXPECT_EQ(other, Tile::filled(kRgb8, Bytes{7, 7, 7}));
}

TEST(RasterConvert, WriteTileEncodesU8AndCopiesF32) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> data = {1.5f, -0.2f, 0.5f, nan, -0.0f, 2.0f};
  Tile u8 = Tile::filled(kRgb8, Bytes{0, 0, 0});
  write_tile(u8, 0, 0, {0, 0, 2, 1}, data, 2, 3, SampleType::U8);
  EXPECT_EQ(pixel_at(u8, 0), (Bytes{255, 0, 128}));
  EXPECT_EQ(pixel_at(u8, 1), (Bytes{0, 0, 255}));

  const PixelFormat rgbf{ColorMode::Rgb, SampleType::F32, false};
  Tile f32 = Tile::filled(rgbf, Bytes(12, 0));
  write_tile(f32, 0, 0, {0, 0, 2, 1}, data, 2, 3, SampleType::F32);
  Bytes expected(24);
  std::memcpy(expected.data(), data.data(), 24);
  Bytes got = pixel_at(f32, 0);
  const Bytes second = pixel_at(f32, 1);
  got.insert(got.end(), second.begin(), second.end());
  EXPECT_EQ(got, expected);
}

TEST(RasterConvert, WriteTileRefusesDataTooShortForARow) {
  Tile tile = Tile::filled(kRgb8, Bytes{0, 0, 0});
  const std::vector<float> data(2 * 2 * 3 - 1);
  try {
    write_tile(tile, 0, 0, {0, 0, 2, 2}, data, 2, 3, SampleType::U8);
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "write_tile: region data shorter than the rectangle's rows");
  }
}

TEST(RasterConvert, ConvertTilesCopiesTilesOthersStillShare) {
  Surface a = Surface::new_(kRgb8);
  set_pixel(a.tile_mut({0, 0}), 0, {1, 2, 3});
  const Surface b = a;
  const Rect rect{0, 0, 300, 1};
  std::vector<float> data(300 * 3, 1.0f);
  auto taken = a.take_tiles(rect);
  ASSERT_EQ(taken.size(), 2u);
  convert_tiles(taken, rect, data, 300, 3, SampleType::U8);
  for (const auto& [pos, tile] : taken) {
    EXPECT_EQ(tile.strong_count(), 1u);
    EXPECT_EQ(pixel_at(*tile, 0), (Bytes{255, 255, 255}));
    EXPECT_EQ(pixel_at(*tile, 256), (Bytes{0, 0, 0}));
  }
  EXPECT_EQ(pixel_at(**b.tile({0, 0}), 0), (Bytes{1, 2, 3}));
  EXPECT_EQ(b.tile({0, 0})->strong_count(), 1u);
}

}  // namespace
}  // namespace marblewick_raster
