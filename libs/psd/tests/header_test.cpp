#include "libs/psd/header.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marblewick_psd::header {
namespace {

using error::Limit;
using error::PsdError;
using Bytes = std::vector<std::uint8_t>;

Header rgb(std::uint32_t width, std::uint32_t height) {
  Header h;
  h.channels = 3;
  h.width = width;
  h.height = height;
  h.depth = 8;
  h.mode = ColorMode::from_code(3);
  return h;
}

Bytes bytes_of(const Header& h) {
  Bytes out;
  h.write(out);
  return out;
}

TEST(Header, RoundTripsPsdAndPsb) {
  Header psd = rgb(640, 480);
  psd.reserved = {1, 2, 3, 4, 5, 6};
  const Bytes out = bytes_of(psd);
  const Bytes expected{'8', 'B', 'P', 'S',  0,    1, 1, 2,    3,    4, 5, 6, 0,
                       3,   0,   0,   0x01, 0xE0, 0, 0, 0x02, 0x80, 0, 8, 0, 3};
  EXPECT_EQ(out, expected);
  io::Reader r(out);
  EXPECT_EQ(*Header::read(r), psd);
  EXPECT_TRUE(r.at_end());

  Header psb = rgb(300000, 1);
  psb.large = true;
  psb.channels = 56;
  psb.depth = 32;
  psb.mode = ColorMode::from_code(6);
  const Bytes psb_bytes = bytes_of(psb);
  EXPECT_EQ(psb_bytes[5], 2);
  io::Reader rb(psb_bytes);
  const auto back = Header::read(rb);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, psb);
  EXPECT_EQ(back->version(), 2);
  EXPECT_EQ(back->mode.code(), 6);
}

TEST(ColorMode, CodesMapOneToOne) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {0, "Bitmap"},  {1, "Grayscale"},  {2, "Indexed"},      {3, "Rgb"},
      {4, "Cmyk"},    {5, "Unknown(5)"}, {6, "Unknown(6)"},   {7, "Multichannel"},
      {8, "Duotone"}, {9, "Lab"},        {10, "Unknown(10)"}, {65535, "Unknown(65535)"}};
  for (const auto& [code, name] : cases) {
    const ColorMode mode = ColorMode::from_code(code);
    EXPECT_EQ(mode.debug_text(), name);
    EXPECT_EQ(mode.code(), code);
  }
}

// Each row: the header bytes after a change, and the error text.
TEST(Header, RefusesShortAndHostileHeaders) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  const Bytes good = bytes_of(rgb(4, 4));
  auto with = [&](std::size_t at, std::vector<std::uint8_t> patch) {
    Bytes b = good;
    for (std::size_t i = 0; i < patch.size(); ++i) b[at + i] = patch[i];
    return b;
  };
  const std::vector<Case> cases = {
      {"three bytes", Bytes(good.begin(), good.begin() + 3),
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"a TIFF", with(0, {73, 73, 42, 0}), "invalid signature [73, 73, 42, 0], expected 8BPS"},
      {"version 3", with(4, {0, 3}), "unsupported file version 3"},
      {"version 0", with(4, {0, 0}), "unsupported file version 0"},
      {"no version", Bytes(good.begin(), good.begin() + 5),
       "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {"cut in the reserved bytes", Bytes(good.begin(), good.begin() + 9),
       "unexpected end of data at offset 6 (needed 3 more bytes)"},
      {"cut in the width", Bytes(good.begin(), good.begin() + 20),
       "unexpected end of data at offset 18 (needed 2 more bytes)"},
      {"no mode", Bytes(good.begin(), good.begin() + 24),
       "unexpected end of data at offset 24 (needed 2 more bytes)"},
      {"0 channels", with(12, {0, 0}), "invalid data: channel count 0 out of range 1..=56"},
      {"57 channels", with(12, {0, 57}), "invalid data: channel count 57 out of range 1..=56"},
      {"zero width before a huge height", with(14, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}),
       "invalid data: image dimensions 0x4294967295 must be at least 1x1"},
      {"width 300001", with(18, {0, 0x04, 0x93, 0xE1}),
       "limit exceeded: image dimensions exceed 300000"},
      {"height 300001", with(14, {0, 0x04, 0x93, 0xE1}),
       "limit exceeded: image dimensions exceed 300000"},
      {"depth 2", with(22, {0, 2}), "invalid data: unsupported bit depth 2"},
      {"depth 4", with(22, {0, 4}), "invalid data: unsupported bit depth 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    io::Reader r(c.bytes);
    const auto h = Header::read(r);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().message(), c.message);
    EXPECT_EQ(r.pos(), 0u);
  }
}

TEST(Header, AcceptsEveryLimitAtItsEdge) {
  for (std::uint16_t channels : {1, 56}) {
    for (std::uint16_t depth : {1, 8, 16, 32}) {
      Header h = rgb(300000, 300000);
      h.channels = channels;
      h.depth = depth;
      EXPECT_TRUE(h.validate());
    }
  }
  EXPECT_EQ(rgb(300001, 1).validate().error().limit_id(), Limit::ImageDimensions);
}

}  // namespace
}  // namespace marblewick_psd::header
