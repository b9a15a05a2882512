#include "libs/raw/raf.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/raw/tests/fixtures/raf_writer.hpp"

namespace marblewick_raw::raf {
namespace {

using fixtures::RafSpec;

const Limits kLimits{1 << 24, 1 << 26, 1 << 14, 1 << 14};

std::vector<std::uint16_t> ramp(std::size_t n, unsigned bits) {
  std::vector<std::uint16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>((i * 523 + 17) % (1u << bits));
  return v;
}

std::vector<std::uint8_t> words(const std::vector<std::uint16_t>& v, bool le) {
  std::vector<std::uint8_t> b;
  for (std::uint16_t x : v) {
    if (le) b.insert(b.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8)});
    else b.insert(b.end(), {static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x)});
  }
  return b;
}

// Least-significant-bit-first 12-bit packing.
std::vector<std::uint8_t> pack12(const std::vector<std::uint16_t>& v) {
  std::vector<std::uint8_t> out((v.size() * 12 + 7) / 8 + 2, 0);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::size_t b = i * 12;
    const std::uint32_t w = std::uint32_t{v[i]} << (b % 8);
    for (int k = 0; k < 3; ++k) out[b / 8 + k] |= static_cast<std::uint8_t>(w >> (8 * k));
  }
  out.resize((v.size() * 12 + 7) / 8);
  return out;
}

// 14-bit most-significant-first bits in 32-bit groups with reversed bytes.
std::vector<std::uint8_t> pack14(const std::vector<std::uint16_t>& v) {
  const std::size_t n = (v.size() * 14 + 7) / 8;
  std::vector<std::uint8_t> plain((n + 3) / 4 * 4 + 4, 0);
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (int k = 0; k < 14; ++k) {
      const std::size_t bit = i * 14 + k;
      if ((v[i] >> (13 - k)) & 1) plain[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
  }
  std::vector<std::uint8_t> out(plain.size());
  for (std::size_t d = 0; d < plain.size(); ++d) out[d ^ 3] = plain[d];
  out.resize(n);
  return out;
}

RafSpec bayer(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> data) {
  RafSpec s;
  s.width = w;
  s.height = h;
  s.data = std::move(data);
  s.records = {{0x130, {0x00, 0x01, 0x01, 0x02}}};
  return s;
}

TEST(RawRaf, StorageModes) {
  const std::uint32_t w = 6, h = 5;
  for (bool le : {false, true}) {
    // A 12-bit file with 2 bytes a sample is read as words.
    const auto v = ramp(w * h, 12);
    RafSpec s = bayer(w, h, words(v, le));
    s.bits = 12;
    s.little_endian = le;
    auto r = decode(fixtures::write_raf(s), kLimits);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->samples, v);
  }
  {
    const auto v = ramp(w * h, 12);
    RafSpec s = bayer(w, h, pack12(v));
    s.bits = 12;
    auto r = decode(fixtures::write_raf(s), kLimits);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->samples, v);
  }
  {
    const auto v = ramp(w * h, 14);
    RafSpec s = bayer(w, h, pack14(v));
    EXPECT_EQ(s.data.size(), 53u);
    auto r = decode(fixtures::write_raf(s), kLimits);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->samples, v);
    s.data.pop_back();
    EXPECT_EQ(decode(fixtures::write_raf(s), kLimits).error(),
              RawError::unsupported("Fujifilm compressed RAF is not decoded (no public description of the format)"));
  }
  {
    // Between packed and full size at a depth other than 12 and 14.
    RafSpec s = bayer(w, h, std::vector<std::uint8_t>(59, 0));
    s.bits = 10;
    EXPECT_EQ(decode(fixtures::write_raf(s), kLimits).error(),
              RawError::unsupported("Fujifilm RAF with packed 10-bit samples"));
    s.count_tag = false;
    EXPECT_EQ(decode(fixtures::write_raf(s), kLimits).error(),
              RawError::unsupported("Fujifilm compressed RAF is not decoded (no public description of the format)"));
  }
}

TEST(RawRaf, RecordFieldsAndFallbacks) {
  const std::uint32_t w = 12, h = 12;
  RafSpec s = bayer(w, h, words(ramp(w * h, 14), false));
  s.records.push_back({0x110, {0, 2, 0, 4}});         // top 2, left 4
  s.records.push_back({0x111, {0, 100, 0, 6}});       // height 100 (cut), width 6
  s.records.push_back({0x2FF0, {1, 0, 2, 0, 1, 0, 1, 128}});  // G 256, R 512, G 256, B 384
  s.records.push_back({0x9650, {0xFF, 0xFE, 0, 3}});  // -2/3
  auto r = decode(fixtures::write_raf(s), kLimits);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->cfa->colors, (std::vector<std::uint8_t>{2, 1, 1, 0}));
  EXPECT_EQ(r->crop, (sensor::Area{4, 2, 6, 10}));
  EXPECT_EQ(r->active_area, (sensor::Area{0, 0, 12, 12}));
  EXPECT_EQ(r->black, sensor::BlackLevels::uniform(1024));
  EXPECT_EQ(r->camera_multipliers, (color::Vec3{2.0, 1, 1.5}));
  EXPECT_NEAR(r->baseline_exposure, 0.6667, 1e-4);
  EXPECT_EQ(r->make, "FUJIFILM");
  EXPECT_EQ(r->model, "X-TEST");
  EXPECT_EQ(r->orientation, 1);
  EXPECT_EQ(r->format, sensor::RawFormat::Raf);

  s.black = {1024, -1};
  s.white_balance = {300, 600, 450};
  s.records[4] = {0x9650, {0, 30, 0, 1}};
  s.preview_orientation = 6;
  r = decode(fixtures::write_raf(s), kLimits);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->black, sensor::BlackLevels::uniform(0));
  EXPECT_EQ(r->notes, std::vector<std::string>{"RAF: black level not recorded; assumed 0"});
  EXPECT_EQ(r->camera_multipliers, (color::Vec3{2.0, 1, 1.5}));
  EXPECT_EQ(r->baseline_exposure, 0);
  EXPECT_EQ(r->orientation, 6);
  EXPECT_EQ(r->model, "X-PREVIEW");
}

TEST(RawRaf, Layouts) {
  RafSpec s = bayer(6, 6, words(ramp(36, 14), false));
  std::vector<std::uint8_t> six(36);
  for (std::size_t k = 0; k < 36; ++k) six[k] = static_cast<std::uint8_t>((k * 5) % 3);
  s.records = {{0x131, six}};
  auto r = decode(fixtures::write_raf(s), kLimits);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->cfa->width, 6u);
  EXPECT_EQ(r->cfa->colors[0], six[35]);
  // 35 bytes fall back to the 2x2 record; a 3 in 36 bytes refuses.
  s.records = {{0x131, std::vector<std::uint8_t>(35, 1)}, {0x130, {0x00, 0x01, 0x01, 0x02}}};
  EXPECT_TRUE(decode(fixtures::write_raf(s), kLimits));
  six[4] = 3;
  s.records = {{0x131, six}, {0x130, {0x00, 0x01, 0x01, 0x02}}};
  EXPECT_EQ(decode(fixtures::write_raf(s), kLimits).error(),
            RawError::unsupported("Fujifilm RAF without a recognised CFA layout"));
}

TEST(RawRaf, Refusals) {
  const auto good = fixtures::write_raf(bayer(4, 4, words(ramp(16, 14), false)));
  EXPECT_EQ(decode(std::span(good).first(103), kLimits).error(), RawError::malformed("RAF header is truncated"));
  auto outside = good;
  fixtures::put_be(outside, 100, 0x7FFFFFFF);
  EXPECT_EQ(decode(outside, kLimits).error(), RawError::malformed("RAF CFA region lies outside the file"));
  auto early = good;
  fixtures::put_be(early, 100, 0);
  EXPECT_EQ(decode(early, kLimits).error(),
            RawError::unsupported("Fujifilm RAF of an early FinePix / SuperCCD body (no CFA TIFF) is not decoded yet"));
  RafSpec bits = bayer(4, 4, words(ramp(16, 14), false));
  bits.bits = 17;
  EXPECT_EQ(decode(fixtures::write_raf(bits), kLimits).error(), RawError::unsupported("RAF with 17-bit samples"));
  RafSpec truncated = bayer(16, 16, words(ramp(256, 14), false));
  truncated.data.resize(20);
  truncated.byte_count = 512;
  EXPECT_EQ(decode(fixtures::write_raf(truncated), kLimits).error(), RawError::malformed("RAF raw data is truncated"));
  // A metadata block said to run far past the file is cut to it.
  auto long_block = good;
  fixtures::put_be(long_block, 96, 0xFFFFFFF0);
  EXPECT_TRUE(decode(long_block, kLimits));
}

}  // namespace
}  // namespace marblewick_raw::raf
