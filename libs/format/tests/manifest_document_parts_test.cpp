// Saved paths, patterns and metadata in the manifest.

#include "libs/format/manifest/metadata.hpp"
#include "libs/format/manifest/path.hpp"
#include "libs/format/manifest/pattern.hpp"

#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace marblewick_format::manifest {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_testing::json::compact;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

const std::string kHash(64, 'c');

TEST(ManifestNamedPath, WritesNullWithoutRawDataAndReadsBothForms) {
  NamedPathM path{.name = "Path 1", .path = {}, .psd_raw = std::nullopt};
  EXPECT_EQ(compact(path),
            R"({"name":"Path 1","path":{"subpaths":[],"fill_rule":"NonZero","inverted":false},)"
            R"("psd_raw":null})");
  path.psd_raw = kHash;
  expect_round_trips(path);
  const auto from_array = read<NamedPathM>(R"(["Path 1", {"subpaths": []}, ")" + kHash + R"("])");
  ASSERT_TRUE(from_array.has_value()) << from_array.error();
  EXPECT_EQ(*from_array, path);

  const ErrorCase cases[] = {
      {R"({"path": {"subpaths": []}})", "missing field `name`"},
      {R"({"name": "P"})", "missing field `path`"},
      {R"({"name": "P", "path": {"subpaths": []}, "psd_raw": 5})",
       "invalid type: integer `5`, expected a string"},
      {R"(["P"])", "invalid length 1, expected struct NamedPathM with 3 elements"},
  };
  expect_errors<NamedPathM>(cases);
}

PatternM pattern(std::uint32_t width, std::uint32_t height) {
  return PatternM{.id = "b7e1c2d4-0000-4000-8000-000000000001",
                  .name = "Dots",
                  .width = width,
                  .height = height,
                  .surface = SurfaceM{.format = PixelFormat{ColorMode::Rgb, SampleType::U8, true},
                                      .default_pixel = "00000000",
                                      .tiles = {{.tx = 0, .ty = 0, .hash = kHash}}}};
}

TEST(ManifestPattern, FiveRequiredKeys) {
  EXPECT_EQ(pretty(pattern(16, 8)), R"({
  "id": "b7e1c2d4-0000-4000-8000-000000000001",
  "name": "Dots",
  "width": 16,
  "height": 8,
  "surface": {
    "format": {
      "mode": "Rgb",
      "sample": "U8",
      "alpha": true
    },
    "default": "00000000",
    "tiles": [
      {
        "tx": 0,
        "ty": 0,
        "hash": ")" + kHash + R"("
      }
    ]
  }
})");
  expect_round_trips(pattern(16, 8));
  const ErrorCase cases[] = {
      {R"({"name": "D", "width": 1, "height": 1})", "missing field `id`"},
      // A value present is read before missing keys are looked for.
      {R"({"name": "D", "surface": []})",
       "invalid length 0, expected struct SurfaceM with 3 elements"},
      {R"({"id": "i", "name": "D", "height": 1})", "missing field `width`"},
      {R"({"id": "i", "name": "D", "width": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": "i", "name": "D", "width": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"id": "i", "name": "D", "width": 1, "height": 1})", "missing field `surface`"},
  };
  expect_errors<PatternM>(cases);
}

TEST(ManifestPattern, SizeChecks) {
  struct Case {
    std::uint32_t width, height;
    const char* message;  // empty: admitted
  };
  const Case cases[] = {
      {30000, 30000, ""},
      {1, 1, ""},
      {30001, 1, "limit exceeded: pattern `Dots` is 30001×1 px (max 30000 per side)"},
      {1, 30001, "limit exceeded: pattern `Dots` is 1×30001 px (max 30000 per side)"},
      {0, 10, "corrupt .mwick bundle: pattern `Dots` is 0×10 px"},
      {10, 0, "corrupt .mwick bundle: pattern `Dots` is 10×0 px"},
      {0, 40000, "corrupt .mwick bundle: pattern `Dots` is 0×40000 px"},
  };
  for (const Case& c : cases) {
    const auto checked = check_pattern_size(pattern(c.width, c.height));
    EXPECT_EQ(checked ? std::string() : checked.error().message(), c.message)
        << c.width << "×" << c.height;
  }
}

TEST(ManifestMetadata, EmptyListsReadAndWriteEveryKey) {
  const auto metadata = read<MetadataM>(R"({"psd_resources": [], "psd_global_blocks": []})");
  ASSERT_TRUE(metadata.has_value()) << metadata.error();
  EXPECT_EQ(*metadata, MetadataM{});
  EXPECT_EQ(pretty(*metadata), R"({
  "xmp": null,
  "exif": null,
  "text": [],
  "psd_resources": [],
  "psd_global_blocks": []
})");
}

TEST(ManifestMetadata, TriplesAndPairs) {
  MetadataM metadata;
  metadata.xmp = "<x:xmpmeta/>";
  metadata.exif = kHash;
  metadata.text = {{"Comment", "hello"}};
  metadata.psd_resources = {{65535, "Print flags", kHash}, {1036, "", kHash}};
  metadata.psd_global_blocks = {{"3842494d", "50617474", kHash}};
  EXPECT_EQ(compact(metadata),
            R"({"xmp":"<x:xmpmeta/>","exif":")" + kHash +
                R"(","text":[["Comment","hello"]],"psd_resources":[[65535,"Print flags",")" +
                kHash + R"("],[1036,"",")" + kHash + R"("]],"psd_global_blocks":[["3842494d",)"
                R"("50617474",")" + kHash + R"("]]})");
  expect_round_trips(metadata);
  const auto from_array =
      read<MetadataM>(R"(["<x:xmpmeta/>", ")" + kHash +
                      R"(", [["Comment", "hello"]], [[65535, "Print flags", ")" + kHash +
                      R"("], [1036, "", ")" + kHash + R"("]], [["3842494d", "50617474", ")" +
                      kHash + R"("]]])");
  ASSERT_TRUE(from_array.has_value()) << from_array.error();
  EXPECT_EQ(*from_array, metadata);
}

TEST(ManifestMetadata, ReadingErrors) {
  const ErrorCase cases[] = {
      {R"({"psd_resources": []})", "missing field `psd_global_blocks`"},
      {R"({})", "missing field `psd_resources`"},
      {R"({"psd_resources": [[65536, "", "h"]], "psd_global_blocks": []})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"psd_resources": [[-1, "", "h"]], "psd_global_blocks": []})",
       "invalid value: integer `-1`, expected u16"},
      {R"({"psd_resources": [[1, ""]], "psd_global_blocks": []})",
       "invalid length 2, expected a tuple of size 3"},
      {R"({"psd_resources": [], "psd_global_blocks": [["a", "b", "c", "d"]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"text": [["k"]], "psd_resources": [], "psd_global_blocks": []})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"text": null, "psd_resources": [], "psd_global_blocks": []})",
       "invalid type: null, expected a sequence"},
      {R"({"xmp": 1, "psd_resources": [], "psd_global_blocks": []})",
       "invalid type: integer `1`, expected a string"},
  };
  expect_errors<MetadataM>(cases);
}

}  // namespace
}  // namespace marblewick_format::manifest
