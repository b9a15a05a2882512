#include "libs/format/manifest/surface.hpp"

#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marblewick_format::manifest {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

SurfaceM two_tiles() {
  return SurfaceM{.format = PixelFormat{ColorMode::Rgb, SampleType::U16, true},
                  .default_pixel = "0000000000000000",
                  .tiles = {{.tx = -1, .ty = 0, .hash = kHashA}, {.tx = 0, .ty = 2, .hash = kHashB}}};
}

TEST(ManifestSurface, WritesFormatDefaultAndTilesInOrder) {
  EXPECT_EQ(pretty(two_tiles()), R"({
  "format": {
    "mode": "Rgb",
    "sample": "U16",
    "alpha": true
  },
  "default": "0000000000000000",
  "tiles": [
    {
      "tx": -1,
      "ty": 0,
      "hash": ")" + kHashA + R"("
    },
    {
      "tx": 0,
      "ty": 2,
      "hash": ")" + kHashB + R"("
    }
  ]
})");
  const SurfaceM empty{.format = PixelFormat{ColorMode::Rgb, SampleType::U8, false},
                       .default_pixel = "000000",
                       .tiles = {}};
  EXPECT_EQ(marblewick_testing::json::compact(empty),
            R"({"format":{"mode":"Rgb","sample":"U8","alpha":false},"default":"000000","tiles":[]})");
  expect_round_trips(two_tiles());
  expect_round_trips(empty);
}

TEST(ManifestSurface, ReadsObjectAndArrayForms) {
  const auto from_array = read<SurfaceM>(R"([["Rgb", "U16", true], "0000000000000000",
      [[-1, 0, ")" + kHashA + R"("], {"hash": ")" + kHashB + R"(", "ty": 2, "tx": 0, "extra": 1}]])");
  ASSERT_TRUE(from_array.has_value()) << from_array.error();
  EXPECT_EQ(*from_array, two_tiles());
}

TEST(ManifestSurface, ReadingErrors) {
  const ErrorCase cases[] = {
      {R"({"tiles": []})", "missing field `format`"},
      {R"({"format": ["Rgb", "U8", false], "tiles": []})", "missing field `default`"},
      {R"({"format": ["Rgb", "U8", false], "default": "00"})", "missing field `tiles`"},
      {R"({"format": ["Rgb", "U8", false], "default": null, "tiles": []})",
       "invalid type: null, expected a string"},
      {R"({"format": ["rgb", "U8", false], "default": "", "tiles": []})",
       "unknown variant `rgb`, expected one of `Bitmap`, `Grayscale`, `Indexed`, `Rgb`, `Cmyk`, "
       "`Lab`, `Multichannel`, `Duotone`"},
      {R"({"format": ["Rgb", "U8", false], "default": "", "tiles": [{"tx": 0, "ty": 0}]})",
       "missing field `hash`"},
      {R"({"format": ["Rgb", "U8", false], "default": "", "tiles": [[2147483648, 0, "h"]]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"format": ["Rgb", "U8", false], "default": "", "tiles": [[0.5, 0, "h"]]})",
       "invalid type: floating point `0.5`, expected i32"},
      {R"({"format": ["Rgb", "U8", false], "default": "", "tiles": [[0, 0]]})",
       "invalid length 2, expected struct TileRef with 3 elements"},
      {R"([["Rgb", "U8", false], "", [], 1])", "invalid length 4, expected fewer elements in array"},
      {R"([["Rgb", "U8", false], ""])", "invalid length 2, expected struct SurfaceM with 3 elements"},
      {R"("surface")", R"(invalid type: string "surface", expected struct SurfaceM)"},
  };
  expect_errors<SurfaceM>(cases);
}

}  // namespace
}  // namespace marblewick_format::manifest
