#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/color/cmyk_space.hpp"
#include "libs/testing/color/cmyk_profiles.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/raster/surface.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_raster {
namespace {

using marblewick_base::Panic;
using marblewick_testing::panic_message;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
namespace convert = marblewick_color::convert;
using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<float, 4>;
using Rgba8 = std::array<std::uint8_t, 4>;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr PixelFormat kRgbF{ColorMode::Rgb, SampleType::F32, false};
constexpr PixelFormat kGray16{ColorMode::Grayscale, SampleType::U16, false};
constexpr PixelFormat kGrayA8{ColorMode::Grayscale, SampleType::U8, true};
constexpr PixelFormat kCmyk8{ColorMode::Cmyk, SampleType::U8, false};
constexpr PixelFormat kCmykA8{ColorMode::Cmyk, SampleType::U8, true};
constexpr PixelFormat kLab16{ColorMode::Lab, SampleType::U16, true};

std::vector<Rgba> rgba_of(const Surface& s, const Rect& r) {
  std::vector<Rgba> out(static_cast<std::size_t>(r.width() * r.height()));
  s.read_rgba_into(r, out);
  return out;
}

std::vector<Rgba8> rgba8_of(const Surface& s, const Rect& r) {
  std::vector<Rgba8> out(static_cast<std::size_t>(r.width() * r.height()));
  s.read_rgba8_into(r, out);
  return out;
}

// Interleaved bytes different at every position, exact in any format's
// sample type only as bytes (the transfer never interprets them).
Bytes pattern(std::size_t len, std::uint32_t seed = 1) {
  Bytes out(len);
  std::uint32_t state = seed * 2654435761u;
  for (auto& b : out) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

// ---- RGBA floats and 8-bit ---------------------------------------------------------

TEST(RasterReadout, WorkedPixels) {
  // Rgb U8 with alpha: each byte / 255.
  Surface rgba = Surface::new_(kRgba8);
  rgba.write_interleaved({5, 6, 6, 7}, Bytes{255, 128, 0, 255});
  EXPECT_EQ(rgba.rgba(5, 6), (Rgba{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
  EXPECT_EQ(rgba_of(rgba, {5, 6, 6, 7}), (std::vector<Rgba>{{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}}));

  // Rgb F32 without alpha: unclamped floats, quantised for 8-bit (0.5 -> 128).
  Surface rgbf = Surface::new_(kRgbF);
  rgbf.write_region({0, 0, 1, 1}, std::vector{2.0f, -1.0f, 0.5f});
  EXPECT_EQ(rgba_of(rgbf, {0, 0, 1, 1}), (std::vector<Rgba>{{2.0f, -1.0f, 0.5f, 1.0f}}));
  EXPECT_EQ(rgba8_of(rgbf, {0, 0, 1, 1}), (std::vector<Rgba8>{{255, 0, 128, 255}}));
  // NaN quantises to 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  rgbf.write_region({0, 0, 1, 1}, std::vector{nan, 0.5f / 255.0f, 1.0f});
  EXPECT_EQ(rgba8_of(rgbf, {0, 0, 1, 1}), (std::vector<Rgba8>{{0, 1, 255, 255}}));

  // Grayscale U16 without alpha: 65535 reads as white, opaque.
  Surface gray = Surface::new_(kGray16);
  gray.write_interleaved({0, 0, 1, 1}, Bytes{0xff, 0xff});
  EXPECT_EQ(gray.rgba(0, 0), (Rgba{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(rgba_of(gray, {0, 0, 1, 1}), (std::vector<Rgba>{{1.0f, 1.0f, 1.0f, 1.0f}}));

  // Grey with alpha, 8-bit: replicated grey and its alpha.
  Surface gray_a = Surface::new_(kGrayA8);
  gray_a.write_interleaved({0, 0, 2, 1}, Bytes{51, 102, 255, 0});
  EXPECT_EQ(rgba_of(gray_a, {0, 0, 2, 1}),
            (std::vector<Rgba>{{0.2f, 0.2f, 0.2f, 0.4f}, {1.0f, 1.0f, 1.0f, 0.0f}}));
}

TEST(RasterReadout, EveryPathEqualsToRgbaOfEachPixel) {
  // Every format (fast paths included), over a rectangle crossing a tile
  // edge with one cell stored: each element equals to_rgba of read_pixel,
  // and 8-bit equals encode_u8 of each float.
  const Rect r{250, -3, 262, 2};
  for (const PixelFormat f :
       {kRgba8, kRgbF, kGray16, kGrayA8, kCmyk8, kCmykA8, kLab16,
        PixelFormat{ColorMode::Bitmap, SampleType::U8, false},
        PixelFormat{ColorMode::Duotone, SampleType::F32, true},
        PixelFormat{ColorMode::Indexed, SampleType::U8, false},
        PixelFormat{ColorMode::Multichannel, SampleType::U16, true},
        PixelFormat{ColorMode::Cmyk, SampleType::U16, true},
        PixelFormat{ColorMode::Rgb, SampleType::U8, false}}) {
    SCOPED_TRACE(fmt::format("{} samples, {} bytes", f.samples(), f.pixel_bytes()));
    std::vector<float> def(f.samples(), 0.25f);
    Surface s = Surface::with_default(f, def);
    // F32 surfaces get finite values: store floats, not random bytes.
    const Rect stored{250, 0, 256, 2};
    if (f.sample == SampleType::F32) {
      std::vector<float> data(12 * f.samples());
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i) * 0.1f - 0.3f;
      s.write_region(stored, data);
    } else {
      Bytes bytes = pattern(12 * f.pixel_bytes(), 7);
      // Repeated inks in a row exercise the Cmyk repeat check.
      std::copy_n(bytes.begin(), f.pixel_bytes(), bytes.begin() + f.pixel_bytes());
      s.write_interleaved(stored, bytes);
    }
    const auto got = rgba_of(s, r);
    const auto got8 = rgba8_of(s, r);
    std::size_t i = 0;
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
      for (std::int32_t x = r.x0; x < r.x1; ++x, ++i) {
        std::vector<float> samples(f.samples());
        s.read_pixel(x, y, samples);
        const Rgba want = to_rgba(f, samples);
        ASSERT_EQ(got[i], want) << x << "," << y;
        ASSERT_EQ(s.rgba(x, y), want);
        ASSERT_EQ(got8[i], (Rgba8{encode_u8(want[0]), encode_u8(want[1]), encode_u8(want[2]),
                                  encode_u8(want[3])}))
            << x << "," << y;
      }
    }
  }
}

TEST(RasterReadout, AbsentTilesReadAsTheDefaultPixel) {
  // No tiles: the default's RGBA everywhere; an all-zero RGBA8 default is
  // transparent black.
  const Surface empty = Surface::new_(kRgba8);
  EXPECT_EQ(rgba_of(empty, {-300, -2, -297, 0}), std::vector<Rgba>(6, Rgba{0, 0, 0, 0}));
  const Surface grey = Surface::with_default(kGray16, std::vector{1.0f});
  EXPECT_EQ(rgba8_of(grey, {-1, -1, 1, 0}), std::vector<Rgba8>(2, Rgba8{255, 255, 255, 255}));

  // Four cells, only (-1, -1) stored: its pixels there, the default elsewhere.
  Surface s = Surface::with_default(kRgba8, std::vector{0.0f, 0.0f, 1.0f, 1.0f});
  s.write_interleaved({-1, -1, 0, 0}, Bytes{9, 8, 7, 6});
  const Rect r{-2, -2, 2, 2};
  const auto got8 = rgba8_of(s, r);
  std::size_t i = 0;
  for (std::int32_t y = -2; y < 2; ++y) {
    for (std::int32_t x = -2; x < 2; ++x, ++i) {
      // The stored tile's other pixels were filled with the default.
      const Rgba8 want = (x == -1 && y == -1) ? Rgba8{9, 8, 7, 6} : Rgba8{0, 0, 255, 255};
      EXPECT_EQ(got8[i], want) << x << "," << y;
    }
  }
  EXPECT_EQ(s.tiles().size(), 1u);
  EXPECT_EQ(rgba_of(s, r)[5], (Rgba{9 / 255.0f, 8 / 255.0f, 7 / 255.0f, 6 / 255.0f}));
}

TEST(RasterReadout, Rgba8OfRgba8SurfaceIsTheStoredBytes) {
  const Rect r{-130, 250, 140, 262};  // four cells, negative columns
  const Bytes bytes = pattern(static_cast<std::size_t>(r.width() * r.height()) * 4);
  const Surface s = Surface::from_interleaved(kRgba8, r, bytes);
  const auto got = rgba8_of(s, r);
  ASSERT_EQ(got.size() * 4, bytes.size());
  EXPECT_EQ(std::memcmp(got.data(), bytes.data(), bytes.size()), 0);
}

TEST(RasterReadout, DestinationTooShortPanicsUntouched) {
  const Surface s = Surface::new_(kRgba8);
  std::vector<Rgba> short_f(5, Rgba{7, 7, 7, 7});
  EXPECT_EQ(panic_message([&] { s.read_rgba_into({0, 0, 3, 2}, short_f); }),
            "read_rgba_into: the destination holds fewer pixels than the rectangle");
  EXPECT_EQ(short_f, std::vector<Rgba>(5, Rgba{7, 7, 7, 7}));
  std::vector<Rgba8> short_8(5, Rgba8{7, 7, 7, 7});
  EXPECT_EQ(panic_message([&] { s.read_rgba8_into({0, 0, 3, 2}, short_8); }),
            "read_rgba8_into: the destination holds fewer pixels than the rectangle");
  EXPECT_EQ(short_8, std::vector<Rgba8>(5, Rgba8{7, 7, 7, 7}));
  // An empty rectangle needs nothing.
  EXPECT_NO_THROW(s.read_rgba_into({3, 3, 3, 9}, {}));
}

TEST(RasterReadout, CmykConvertsWithTheReadingThreadsSpace) {
  const convert::ProfileBytes profile =
      cmyk_profiles::share(cmyk_profiles::cmyk_profile_bytes(0.2f));
  const convert::CmykSpaceHandle space = convert::CmykSpace::for_profile(profile);
  ASSERT_NE(space, nullptr);
  Surface s = Surface::new_(kCmykA8);
  // Runs of equal inks, an ink change, and the same inks again.
  const Bytes px{0, 0, 0, 255, 200};
  const Bytes other{51, 0, 0, 0, 255};
  Bytes row;
  for (const Bytes* p : {&px, &px, &other, &px}) row.insert(row.end(), p->begin(), p->end());
  s.write_interleaved({0, 0, 4, 1}, row);

  const auto expect_row = [&](const std::vector<Rgba>& got) {
    for (std::size_t i = 0; i < 4; ++i) {
      const Bytes& p = i == 2 ? other : px;
      const auto rgb = convert::cmyk_to_rgb({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f,
                                             p[3] / 255.0f});
      EXPECT_EQ(got[i], (Rgba{rgb[0], rgb[1], rgb[2], p[4] / 255.0f})) << i;
    }
  };
  const auto builtin = rgba_of(s, {0, 0, 4, 1});
  expect_row(builtin);
  convert::with_cmyk_space(space, [&] {
    const auto spaced = rgba_of(s, {0, 0, 4, 1});
    expect_row(spaced);
    EXPECT_NE(spaced[0], builtin[0]);
  });
  // Without alpha the fifth byte is not read: opaque.
  Surface opaque = Surface::from_interleaved(kCmyk8, {0, 0, 1, 1}, Bytes{0, 0, 0, 0});
  EXPECT_EQ(opaque.rgba(0, 0)[3], 1.0f);
  EXPECT_EQ(rgba_of(opaque, {0, 0, 1, 1})[0], opaque.rgba(0, 0));
}

// ---- Interleaved transfer ------------------------------------------------------------

TEST(RasterReadout, InterleavedRoundTripsAcrossTilesAndFormats) {
  const Rect r{-260, 200, 10, 300};  // six cells, negative columns, tile edges
  for (const PixelFormat f : {kRgba8, kRgbF, kGray16, kCmykA8, kLab16}) {
    const Bytes bytes = pattern(static_cast<std::size_t>(r.width() * r.height()) * f.pixel_bytes(),
                                static_cast<std::uint32_t>(f.pixel_bytes()));
    Surface s = Surface::with_default(f, std::vector<float>(f.samples(), 0.5f));
    s.write_interleaved(r, bytes);
    EXPECT_EQ(s.to_interleaved(r), bytes);
    EXPECT_EQ(s.tiles().size(), r.tile_count());
    // A sub-rectangle reads the matching bytes.
    const Rect sub{-1, 255, 1, 257};
    Bytes want;
    for (std::int32_t y = sub.y0; y < sub.y1; ++y) {
      const std::size_t at =
          (static_cast<std::size_t>(y - r.y0) * static_cast<std::size_t>(r.width()) +
           static_cast<std::size_t>(sub.x0 - r.x0)) *
          f.pixel_bytes();
      want.insert(want.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 * f.pixel_bytes()));
    }
    EXPECT_EQ(*s.try_to_interleaved(sub), want);
  }
}

TEST(RasterReadout, ToInterleavedOfEmptyAndAbsentCells) {
  const Surface s = Surface::with_default(kRgba8, std::vector{0.0f, 1.0f, 0.5f, 1.0f});
  EXPECT_TRUE(s.to_interleaved({4, 4, 4, 100}).empty());
  EXPECT_TRUE(s.try_to_interleaved({4, 4, 2, 100})->empty());
  Bytes want;
  for (int i = 0; i < 6; ++i) want.insert(want.end(), {0, 255, 128, 255});
  EXPECT_EQ(s.to_interleaved({254, -1, 257, 1}), want);
}

TEST(RasterReadout, TryToInterleavedErrors) {
  const Surface s = Surface::new_(kRgbF);
  // 2^32 x 2^32 pixels x 12 bytes needs more than 64 bits.
  const Rect huge{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
  const auto too_large = s.try_to_interleaved(huge);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().message(), "requested surface allocation is too large");
  // Fits in 64 bits, not in memory: 2^31 x 2^20 x 12 bytes.
  const Rect big{0, 0, std::numeric_limits<std::int32_t>::max(), 1 << 20};
  const auto no_memory = s.try_to_interleaved(big);
  ASSERT_FALSE(no_memory);
  const std::uint64_t size = std::uint64_t{0x7fffffff} * (1u << 20) * 12;
  EXPECT_EQ(no_memory.error().message(), fmt::format("not enough memory to allocate {} bytes", size));
  EXPECT_THROW(s.to_interleaved(huge), Panic);
}

TEST(RasterReadout, FromInterleavedWorkedExample) {
  const Surface s = Surface::from_interleaved(kRgba8, {0, 0, 1, 1}, Bytes{1, 2, 3, 4});
  EXPECT_EQ(Bytes(s.default_bytes().begin(), s.default_bytes().end()), (Bytes{0, 0, 0, 0}));
  ASSERT_EQ(s.tiles().size(), 1u);
  ASSERT_NE(s.tile({0, 0}), nullptr);
  Bytes want(256 * 256 * 4, 0);
  want[0] = 1, want[1] = 2, want[2] = 3, want[3] = 4;
  EXPECT_EQ(s.to_interleaved({0, 0, 256, 256}), want);
  // Lab's zero default is L 0, a -128, b -128 as stored samples (0, 0, 0).
  const Surface lab = Surface::from_interleaved(kLab16, {0, 0, 0, 0}, {});
  EXPECT_EQ(lab.default_pixel(), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_TRUE(lab.tiles().empty());
}

TEST(RasterReadout, WriteInterleavedKeepsDefaultTilesAndChecksLength) {
  Surface s = Surface::new_(kRgba8);
  // Bytes equal to the default still leave a stored tile per touched cell.
  s.write_interleaved({255, 0, 257, 1}, Bytes(8, 0));
  EXPECT_EQ(s.tiles().size(), 2u);

  // A wrong length panics before any tile changes.
  const Surface before = s;
  EXPECT_EQ(panic_message([&] { s.write_interleaved({0, 0, 2, 2}, Bytes(15, 1)); }),
            "interleaved length mismatch");
  EXPECT_EQ(panic_message([&] { s.write_interleaved({600, 0, 601, 1}, Bytes(5, 1)); }),
            "interleaved length mismatch");
  EXPECT_TRUE(s == before);
  EXPECT_EQ(s.tiles().size(), 2u);

  // A copy shares tiles: writing through one leaves the other as it was.
  Surface copy = s;
  copy.write_interleaved({0, 0, 1, 1}, Bytes{1, 2, 3, 4});
  EXPECT_EQ(s.to_interleaved({0, 0, 1, 1}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(copy.to_interleaved({0, 0, 1, 1}), (Bytes{1, 2, 3, 4}));

  // Over many cells (copied on the pool): shared and solid tiles are
  // un-shared per cell, the original keeps its pixels.
  Surface solid = Surface::new_(kRgba8);
  solid.fill_rect({0, 0, 1024, 512}, std::vector{1.0f, 0.0f, 0.0f, 1.0f});
  const Surface kept = solid;
  const Rect r{10, 10, 1000, 500};
  const Bytes bytes = pattern(static_cast<std::size_t>(r.width() * r.height()) * 4, 3);
  solid.write_interleaved(r, bytes);
  EXPECT_EQ(solid.to_interleaved(r), bytes);
  EXPECT_EQ(solid.to_interleaved({0, 0, 1, 1}), (Bytes{255, 0, 0, 255}));
  Bytes red;
  for (std::int64_t i = 0; i < r.width() * r.height(); ++i) red.insert(red.end(), {255, 0, 0, 255});
  EXPECT_EQ(kept.to_interleaved(r), red);
}

// ---- Samples -----------------------------------------------------------------------

TEST(RasterReadout, SampleRowStrided) {
  constexpr PixelFormat f{ColorMode::Grayscale, SampleType::U8, true};
  Surface s = Surface::with_default(f, std::vector{0.2f, 0.4f});
  // Grey = x mod 256 / 255, alpha 1, over columns 0..511 of row 3.
  Bytes row;
  for (int x = 0; x < 512; ++x) row.insert(row.end(), {static_cast<std::uint8_t>(x & 255), 255});
  s.write_interleaved({0, 3, 512, 4}, row);
  const auto grey = [](int x) { return static_cast<float>(x & 255) / 255.0f; };

  // Step 4 from 250: 250, 254, then 258 in the next tile.
  std::vector<float> out(3);
  s.sample_row_strided(3, 250, 4, 0, out);
  EXPECT_EQ(out, (std::vector{grey(250), grey(254), grey(258)}));
  // Step 0 and negative steps act as 1; channel 1 is alpha.
  for (const std::int32_t step : {0, -5, 1}) {
    s.sample_row_strided(3, 255, step, 0, out);
    EXPECT_EQ(out, (std::vector{grey(255), grey(256), grey(257)}));
  }
  s.sample_row_strided(3, 10, 100, 1, out);
  EXPECT_EQ(out, (std::vector{1.0f, 1.0f, 1.0f}));
  // Absent cells (negative columns, other rows) give the default sample.
  const float def0 = 51.0f / 255.0f, def1 = 102.0f / 255.0f;
  s.sample_row_strided(3, -2, 1, 0, out);
  EXPECT_EQ(out, (std::vector{def0, def0, grey(0)}));
  s.sample_row_strided(4, 0, 1, 1, out);
  EXPECT_EQ(out, (std::vector{def1, def1, def1}));
  // A large step crosses several cells per element; 600 is past the content.
  s.sample_row_strided(3, 0, 300, 0, out);
  EXPECT_EQ(out, (std::vector{grey(0), grey(300), def0}));
  // Positions past the largest 32-bit column read the default.
  s.sample_row_strided(3, std::numeric_limits<std::int32_t>::max() - 1, 1, 0, out);
  EXPECT_EQ(out, (std::vector{def0, def0, def0}));
  s.sample_row_strided(3, 0, std::numeric_limits<std::int32_t>::max(), 0, out);
  EXPECT_EQ(out, (std::vector{grey(0), def0, def0}));
  // No tiles at all: the default throughout.
  const Surface empty = Surface::with_default(kGray16, std::vector{0.5f});
  empty.sample_row_strided(0, 0, 1, 0, out);
  EXPECT_EQ(out, std::vector<float>(3, 32768.0f / 65535.0f));
  // A channel beyond the pixel's samples panics.
  EXPECT_EQ(panic_message([&] { s.sample_row_strided(3, 0, 1, 2, out); }),
            "sample_row_strided: channel index beyond the format's samples");
}

TEST(RasterReadout, SampleChannelIsTheFirstSample) {
  Surface s = Surface::with_default(kGrayA8, std::vector{0.2f, 0.6f});
  s.write_interleaved({-1, -1, 0, 0}, Bytes{51, 204});
  EXPECT_EQ(s.sample_channel(-1, -1), 0.2f);  // grey, not alpha
  EXPECT_EQ(s.sample_channel(-2, -1), 0.2f);  // stored tile, default-filled
  EXPECT_EQ(s.sample_channel(5, 5), 0.2f);    // absent cell
  Surface f = Surface::new_(kRgbF);
  f.write_region({300, 0, 301, 1}, std::vector{-2.5f, 1.0f, 3.0f});
  EXPECT_EQ(f.sample_channel(300, 0), -2.5f);
  EXPECT_EQ(f.sample_channel(299, 0), 0.0f);
}

}  // namespace
}  // namespace marblewick_raster
