#include "libs/raw/lib.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace marblewick_raw {
namespace {

using fixtures::TiffWriter;
using sensor::RawFormat;

std::vector<std::uint8_t> tiff_of(std::int64_t photometric, const char* make, bool dng_in_sub = false,
                                  bool big_endian = false, std::int64_t orientation = 1, bool sony_tag = false) {
  TiffWriter w(!big_endian);
  const auto i0 = w.add_ifd();
  w.ints(i0, 262, 3, {2});
  w.ints(i0, 274, 3, {orientation});
  if (make) w.ascii(i0, 271, make);
  if (sony_tag) w.ints(i0, 28672, 3, {1});
  const auto sub = w.add_ifd();
  w.ints(sub, 262, 3, {photometric});
  if (dng_in_sub) w.ints(sub, 50706, 1, {1, 4, 0, 0});
  w.ifd_offsets(i0, 330, {sub});
  return w.bytes();
}

TEST(RawIdentify, Formats) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::optional<RawFormat> format;
  };
  const std::string fuji = "FUJIFILMCCD-RAW";
  std::vector<std::uint8_t> cr3 = {0, 0, 0, 16, 'f', 't', 'y', 'p', 'c', 'r', 'x', ' '};
  std::vector<std::uint8_t> cr2 = {0x4D, 0x4D, 0x00, 0x2A, 0, 0, 0, 99, 'C', 'R', 2};
  const std::vector<Case> cases = {
      {"cr3", cr3, RawFormat::Cr3},
      {"fuji 14", std::vector<std::uint8_t>(fuji.begin(), fuji.begin() + 14), std::nullopt},
      {"fuji 15", std::vector<std::uint8_t>(fuji.begin(), fuji.end()), RawFormat::Raf},
      {"olympus", {0x49, 0x49, 0x52, 0x53, 0xFF, 0xFF, 0xFF, 0x7F}, RawFormat::Orf},
      {"panasonic", {0x49, 0x49, 0x55, 0x00, 8, 0, 0, 0}, RawFormat::Rw2},
      {"cr2", cr2, RawFormat::Cr2},
      {"short", {0x49, 0x49, 0x2A}, std::nullopt},
      {"seven", {0x49, 0x49, 0x2A, 0, 8, 0, 0}, std::nullopt},
      {"dng in sub", tiff_of(32803, "Whoever", true), RawFormat::Dng},
      {"nikon lower", tiff_of(32803, "nikon corporation"), RawFormat::Nef},
      {"sony", tiff_of(34892, "SONY"), RawFormat::Arw},
      {"ricoh", tiff_of(32803, "RICOH IMAGING"), RawFormat::Pef},
      {"om", tiff_of(32803, "OM Digital Solutions"), RawFormat::Orf},
      {"other make", tiff_of(32803, "Leica"), RawFormat::TiffEp},
      {"no make", tiff_of(32803, nullptr, false, true), RawFormat::TiffEp},
      {"rgb photo", tiff_of(2, "NIKON"), std::nullopt},
      {"sony rgb", tiff_of(2, "SONY", false, false, 1, true), RawFormat::Arw},
  };
  for (const Case& c : cases) EXPECT_EQ(identify(c.bytes), c.format) << c.name;
}

TEST(RawIdentify, Orientation) {
  EXPECT_EQ(orientation(tiff_of(32803, "X", false, false, 6)), 6);
  EXPECT_FALSE(orientation(tiff_of(32803, "X", false, false, 9)));
  EXPECT_FALSE(orientation(tiff_of(32803, "X", false, false, 0)));
  const std::string fuji = "FUJIFILMCCD-RAW and more bytes";
  EXPECT_FALSE(orientation(std::vector<std::uint8_t>(fuji.begin(), fuji.end())));
}

}  // namespace
}  // namespace marblewick_raw
