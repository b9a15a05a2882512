#include "libs/raw/rw2.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "libs/raw/tests/fixtures/rw2_writer.hpp"

namespace marblewick_raw::rw2 {
namespace {

using fixtures::TiffWriter;

const Limits kLimits{1 << 26, 1 << 28, 1 << 14, 1 << 14};

std::expected<sensor::Sensor, RawError> run(const std::vector<std::uint8_t>& bytes) {
  return decode(*tiff::Tiff::from_header(bytes), kLimits);
}

std::vector<std::uint16_t> ramp(std::size_t n, unsigned bits) {
  std::vector<std::uint16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>((i * 389 + 5) % (1u << bits));
  return v;
}

TEST(RawRw2, PackedTwelveAndFourteenBits) {
  for (unsigned bits : {12u, 14u}) {
    // Wide enough that rows cross the 16 KiB sections.
    const std::uint32_t w = bits == 12 ? 5000 : 4500, h = 5;
    const auto v = ramp(std::size_t{w} * h, bits);
    auto s = run(fixtures::write_rw2(w, h, 5, bits, fixtures::rw2_packed(v, w, h, bits)));
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ(s->samples, v) << bits;
    EXPECT_EQ(s->cfa, sensor::Cfa::bayer("RGGB"));
  }
  EXPECT_EQ(run(fixtures::write_rw2(5001, 2, 5, 12, {})).error(),
            RawError::unsupported("Panasonic RW2 5001 pixels wide (not whole 10-pixel blocks)"));
}

TEST(RawRw2, Compressed) {
  const std::uint32_t w = 28 * 50, h = 14;
  std::vector<std::uint16_t> v(std::size_t{w} * h);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::uint16_t nibble = (i % 2) ? 9 : 6;
    v[i] = static_cast<std::uint16_t>((1 + (i * 37) % 255) << 4 | nibble);
  }
  auto s = run(fixtures::write_rw2(w, h, 4, 12, fixtures::rw2_compressed(v, w, h)));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->samples, v);
  EXPECT_EQ(run(fixtures::write_rw2(w, h, 3, 14, {})).error(),
            RawError::unsupported("Panasonic RW2 with 14-bit compressed samples"));
  EXPECT_EQ(run(fixtures::write_rw2(15, h, 3, 12, {})).error(),
            RawError::unsupported("Panasonic RW2 15 pixels wide (not whole 14-pixel blocks)"));
}

TEST(RawRw2, TruncationTolerance) {
  const std::uint32_t w = 5000, h = 10;  // 8000 bytes a row, 80000 in all
  const auto data = std::vector<std::uint8_t>(80000 - 16000, 0x11);
  auto s = run(fixtures::write_rw2(w, h, 5, 12, data));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->samples.back(), 0);
  const auto shorter = std::vector<std::uint8_t>(80000 - 20000, 0x11);
  EXPECT_EQ(run(fixtures::write_rw2(w, h, 5, 12, shorter)).error(), RawError::malformed("RW2 raw data is truncated"));
}

TEST(RawRw2, TagsAndRefusals) {
  const std::uint32_t w = 10, h = 4;
  const auto data = fixtures::rw2_packed(ramp(40, 12), w, h, 12);
  const auto tags = [](TiffWriter& t, std::size_t ifd) {
    for (std::uint16_t tag : {28, 29, 30}) t.ints(ifd, tag, 3, {128});
    t.ints(ifd, 14, 3, {4000});
    t.ints(ifd, 15, 3, {0});
    t.ints(ifd, 16, 3, {5000});
    t.ints(ifd, 36, 3, {500});
    t.ints(ifd, 37, 3, {250});
    t.ints(ifd, 38, 3, {400});
    t.ints(ifd, 4, 3, {1});
    t.ints(ifd, 5, 3, {2});
    t.ints(ifd, 6, 3, {3});
    t.ints(ifd, 7, 3, {100});
    t.ints(ifd, 274, 3, {3});
  };
  auto s = run(fixtures::write_rw2(w, h, 5, 12, data, tags));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->black, (sensor::BlackLevels{{128, 128, 128, 128}, {}, {}, 2, 2}));
  EXPECT_EQ(s->white, (std::array<float, 3>{4000, 4095, 4095}));
  EXPECT_EQ(s->camera_multipliers, (color::Vec3{2, 1, 1.6}));
  EXPECT_EQ(s->crop, (sensor::Area{2, 1, 8, 2}));
  EXPECT_EQ(s->orientation, 3);
  EXPECT_EQ(s->format, sensor::RawFormat::Rw2);
  EXPECT_TRUE(s->notes.empty());

  auto plain = run(fixtures::write_rw2(w, h, 5, 12, data));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->notes, std::vector<std::string>{"RW2: black level not recorded; assumed 0"});
  EXPECT_EQ(plain->crop, (sensor::Area{0, 0, 10, 4}));

  EXPECT_EQ(run(fixtures::write_rw2(w, h, 7, 12, data)).error(),
            RawError::unsupported("Panasonic RW2 raw format 7 (vendor-compressed) is not decoded yet"));
  EXPECT_EQ(run(fixtures::write_rw2(w, h, -1, 12, data)).error(),
            RawError::unsupported("Panasonic RW2 raw format unknown (vendor-compressed) is not decoded yet"));
  EXPECT_EQ(run(fixtures::write_rw2(w, h, 5, 10, data)).error(),
            RawError::unsupported("Panasonic RW2 with 10-bit samples"));
}

TEST(RawRw2, CompressedBlackOffset) {
  const std::uint32_t w = 14, h = 2;
  std::vector<std::uint16_t> v(28, 0x106);
  const auto tags = [](TiffWriter& t, std::size_t ifd) {
    for (std::uint16_t tag : {28, 29, 30}) t.ints(ifd, tag, 3, {128});
  };
  auto s = run(fixtures::write_rw2(w, h, 3, 12, fixtures::rw2_compressed(v, w, h), tags));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->black.pattern, (std::vector<float>{143, 143, 143, 143}));
  EXPECT_EQ(s->samples, v);
}

}  // namespace
}  // namespace marblewick_raw::rw2
