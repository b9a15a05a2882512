#include "libs/raw/cr2.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "libs/raw/tests/fixtures/cr2_writer.hpp"

namespace marblewick_raw::cr2 {
namespace {

using fixtures::Cr2Spec;

const Limits kLimits{1 << 24, 1 << 26, 1 << 14, 1 << 14};

// A 112 x 42 raster: a masked border of 16 columns (black 510..516 by
// parity) and an RGGB scene (red 1000, greens near 2000, blue 3000) from
// column 16, row 2, that never clips.
Cr2Spec scene() {
  Cr2Spec c;
  c.width = 112;
  c.height = 42;
  c.raster.resize(c.width * c.height);
  for (std::uint32_t y = 0; y < c.height; ++y) {
    for (std::uint32_t x = 0; x < c.width; ++x) {
      std::uint16_t v;
      if (x < 16 || y < 2) {
        v = static_cast<std::uint16_t>(510 + 2 * ((y % 2) * 2 + x % 2));
      } else {
        const bool red = y % 2 == 0 && x % 2 == 0, blue = y % 2 == 1 && x % 2 == 1;
        v = static_cast<std::uint16_t>(red ? 1000 : blue ? 3000 : 2000 + (x * 7 + y * 3) % 5);
      }
      c.raster[y * c.width + x] = v;
    }
  }
  // One bright sample outside the measured border: the maximum is reached
  // by too few samples to count as clipping.
  c.raster[0] = 8000;
  c.slices = {2, 40, 32};
  c.frame_width = 56;
  c.components = 2;
  c.sensor_info = std::vector<std::int64_t>{0, 0, 0, 0, 0, 16, 2, 111, 41};
  c.color_data = std::vector<std::int64_t>(70, 0);
  (*c.color_data)[63] = 2000;
  (*c.color_data)[64] = 1000;
  (*c.color_data)[65] = 1010;
  (*c.color_data)[66] = 1500;
  c.orientation = 8;
  return c;
}

std::expected<sensor::Sensor, RawError> run(const std::vector<std::uint8_t>& bytes) {
  return decode(*tiff::Tiff::from_header(bytes), kLimits);
}

TEST(RawCr2, DecodesSlicesBordersAndPhase) {
  const Cr2Spec c = scene();
  const auto bytes = fixtures::write_cr2(c);
  auto s = run(bytes);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->samples, c.raster);
  EXPECT_EQ(s->width, 112u);
  EXPECT_EQ(s->height, 42u);
  EXPECT_EQ(s->active_area, (sensor::Area{16, 2, 96, 40}));
  EXPECT_EQ(s->crop, s->active_area);
  EXPECT_EQ(s->black, (sensor::BlackLevels{{510, 512, 514, 516}, {}, {}, 2, 2}));
  EXPECT_EQ(s->white, (std::array<float, 3>{16383, 16383, 16383}));
  EXPECT_EQ(s->cfa, sensor::Cfa::bayer("RGGB"));
  ASSERT_TRUE(s->camera_multipliers);
  EXPECT_DOUBLE_EQ((*s->camera_multipliers)[0], 2000 / 1005.0);
  EXPECT_DOUBLE_EQ((*s->camera_multipliers)[2], 1500 / 1005.0);
  EXPECT_EQ(s->make, "Canon");
  EXPECT_EQ(s->orientation, 8);
  EXPECT_EQ(s->format, sensor::RawFormat::Cr2);
  EXPECT_TRUE(s->notes.empty());
}

TEST(RawCr2, RedInTheSecondRowIsGbrg) {
  Cr2Spec c = scene();
  // Shift the scene down one row: red now on odd rows.
  for (std::uint32_t y = c.height - 1; y >= 3; --y) {
    for (std::uint32_t x = 16; x < c.width; ++x) c.raster[y * c.width + x] = c.raster[(y - 1) * c.width + x];
  }
  auto s = run(fixtures::write_cr2(c));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->cfa, sensor::Cfa::bayer("GBRG"));
}

TEST(RawCr2, FallbacksAndNotes) {
  // One slice, no border: black 0 with a note; a flat scene cannot be
  // phased, and a model outside the list gives RGGB with a note.
  Cr2Spec c = scene();
  c.slices.clear();
  c.sensor_info = std::vector<std::int64_t>{0, 0, 0, 0, 0, 15, 2, 111, 41};
  std::fill(c.raster.begin(), c.raster.end(), 700);
  c.frame_width = 56;
  c.model_id = 1;
  (*c.color_data)[65] = 1600;  // G1 and G2 too far apart; the other offsets are zero
  auto s = run(fixtures::write_cr2(c));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->black, sensor::BlackLevels::uniform(0));
  EXPECT_EQ(s->cfa, sensor::Cfa::bayer("RGGB"));
  EXPECT_FALSE(s->camera_multipliers);
  EXPECT_EQ(s->notes, (std::vector<std::string>{"no masked sensor area; black level assumed to be 0",
                                                "CR2 colour filter phase could not be measured; assumed red/green in the first row"}));
  // Every sample at the maximum clips: 0.995 x 700.
  EXPECT_EQ(s->white[0], 700 * 0.995f);
  c.model_id = 2147484184u;
  s = run(fixtures::write_cr2(c));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->cfa, sensor::Cfa::bayer("GBRG"));
  EXPECT_EQ(s->notes.size(), 1u);
  // A sensor info with right not above left: the whole raster.
  c.sensor_info = std::vector<std::int64_t>{0, 0, 0, 0, 0, 50, 2, 50, 41};
  s = run(fixtures::write_cr2(c));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->active_area, (sensor::Area{0, 0, 112, 42}));
}

TEST(RawCr2, Refusals) {
  Cr2Spec c = scene();
  c.slices = {2, 40, 33};  // 113 does not divide the frame
  EXPECT_EQ(run(fixtures::write_cr2(c)).error(), RawError::malformed("CR2 slices do not match the JPEG frame"));
  c.slices = {64, 1, 48};  // a count of 64 is ignored: one slice of 112
  EXPECT_TRUE(run(fixtures::write_cr2(c)));
  auto bytes = fixtures::write_cr2(scene());
  bytes[12] = bytes[13] = bytes[14] = bytes[15] = 0;
  EXPECT_EQ(run(bytes).error(), RawError::malformed("CR2 raw IFD is missing"));
  // A subsampled frame is Canon's small raw.
  bytes = fixtures::write_cr2(scene());
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC3) {
      bytes[i + 11] = 0x21;
      break;
    }
  }
  EXPECT_EQ(run(bytes).error(), RawError::unsupported("Canon sRAW / mRAW"));
  const Limits small{1000, 1 << 20, 1 << 14, 1 << 14};
  const auto big = fixtures::write_cr2(scene());
  EXPECT_EQ(decode(*tiff::Tiff::from_header(big), small).error(), RawError::exceeds_limits("4704 pixels exceed 1000"));
}

TEST(RawCr2, ClipLevelAndBlackHelpers) {
  EXPECT_EQ(clip_level({}, 14), 16383);
  EXPECT_EQ(clip_level(std::vector<std::uint16_t>(100, 0), 12), 4095);
  std::vector<std::uint16_t> rare(4000, 100);
  rare[0] = 1000;  // 1 in 4000 at the top: never clips
  EXPECT_EQ(clip_level(rare, 14), 16383);
  rare[1] = 999;  // within 1000 / 256 of the maximum: 2 in 4000
  EXPECT_EQ(clip_level(rare, 14), 1000 * 0.995f);
  const std::vector<std::uint16_t> s = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(masked_black(s, 4, 0, 0, 2, 2), (std::array<float, 4>{1, 2, 5, 6}));
  EXPECT_FALSE(masked_black(s, 4, 0, 0, 1, 2));
  EXPECT_FALSE(masked_black(s, 4, 0, 1, 2, 2));  // past the samples
  const sensor::BlackLevels b{{1, 2, 3, 4}, {}, {}, 2, 2};
  EXPECT_EQ(realign_black(b, 1, 0).pattern, (std::vector<float>{2, 1, 4, 3}));
  EXPECT_EQ(realign_black(b, 1, 1).pattern, (std::vector<float>{4, 3, 2, 1}));
  EXPECT_EQ(realign_black(sensor::BlackLevels::uniform(3), 1, 1), sensor::BlackLevels::uniform(3));
}

}  // namespace
}  // namespace marblewick_raw::cr2
