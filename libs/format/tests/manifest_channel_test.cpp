#include "libs/format/manifest/channel.hpp"

#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace marblewick_format::manifest {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::ColorIndicates;
using marblewick_testing::json::compact;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

constexpr const char* kSurface =
    R"({"format": {"mode": "Grayscale", "sample": "U8", "alpha": false}, "default": "00", "tiles": []})";
constexpr const char* kSurfaceText =
    R"({"format":{"mode":"Grayscale","sample":"U8","alpha":false},"default":"00","tiles":[]})";

SurfaceM gray() {
  return SurfaceM{.format = PixelFormat{ColorMode::Grayscale, SampleType::U8, false},
                  .default_pixel = "00",
                  .tiles = {}};
}

// A channel with every setting at its default.
ChannelM alpha(std::string name) {
  ChannelM channel;
  channel.name = std::move(name);
  channel.surface = gray();
  return channel;
}

TEST(ManifestChannel, NameAndSurfaceAloneTakeTheDefaults) {
  const auto channel = read<ChannelM>(std::string(R"({"name": "Alpha 1", "surface": )") + kSurface + "}");
  ASSERT_TRUE(channel.has_value()) << channel.error();
  EXPECT_EQ(channel->name, "Alpha 1");
  EXPECT_EQ(channel->surface, gray());
  EXPECT_EQ(channel->spot, std::nullopt);
  EXPECT_EQ(channel->color, (Color{ColorMode::Rgb, {1, 0, 0, 0}, 1}));
  EXPECT_EQ(channel->opacity, 0.5f);
  EXPECT_EQ(channel->indicates, ColorIndicates::MaskedAreas);
  EXPECT_EQ(compact(*channel),
            std::string(R"({"name":"Alpha 1","surface":)") + kSurfaceText +
                R"(,"spot":null,"color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0},)"
                R"("opacity":0.5,"indicates":"maskedAreas"})");
}

TEST(ManifestChannel, SpotChannelWritesInkAndSolidity) {
  ChannelM spot = alpha("PANTONE 300 C");
  spot.spot = std::pair{Color{ColorMode::Cmyk, {1, 0.25f, 0, 0}, 1}, 0.8f};
  spot.color = Color{ColorMode::Rgb, {0, 0.4f, 0.7f, 0}, 1};
  spot.opacity = 1.0f;
  spot.indicates = ColorIndicates::SelectedAreas;
  EXPECT_EQ(pretty(spot), R"({
  "name": "PANTONE 300 C",
  "surface": {
    "format": {
      "mode": "Grayscale",
      "sample": "U8",
      "alpha": false
    },
    "default": "00",
    "tiles": []
  },
  "spot": [
    {
      "mode": "Cmyk",
      "c": [
        1.0,
        0.25,
        0.0,
        0.0
      ],
      "alpha": 1.0
    },
    0.8
  ],
  "color": {
    "mode": "Rgb",
    "c": [
      0.0,
      0.4,
      0.7,
      0.0
    ],
    "alpha": 1.0
  },
  "opacity": 1.0,
  "indicates": "selectedAreas"
})");
  expect_round_trips(spot);
  expect_round_trips(alpha("Alpha"));
}

TEST(ManifestChannel, ReadsTheArrayForm) {
  const auto channel = read<ChannelM>(std::string(R"(["Quick Mask", )") + kSurface +
                                      R"(, null, ["Rgb", [0, 1, 0, 0], 1], 0.25, "selectedAreas"])");
  ASSERT_TRUE(channel.has_value()) << channel.error();
  EXPECT_EQ(channel->name, "Quick Mask");
  EXPECT_EQ(channel->color, (Color{ColorMode::Rgb, {0, 1, 0, 0}, 1}));
  EXPECT_EQ(channel->opacity, 0.25f);
  EXPECT_EQ(channel->indicates, ColorIndicates::SelectedAreas);
  const auto short_form = read<ChannelM>(std::string(R"(["A", )") + kSurface + "]");
  ASSERT_TRUE(short_form.has_value()) << short_form.error();
  EXPECT_EQ(*short_form, alpha("A"));
}

TEST(ManifestChannel, ReadingErrors) {
  const std::string surface = kSurface;
  const std::string with_name = R"({"name": "A", "surface": )" + surface;
  const std::string red = R"({"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": 1})";
  const std::string cases_text[][2] = {
      {"{}", "missing field `name`"},
      {R"({"surface": )" + surface + "}", "missing field `name`"},
      {R"({"name": "A"})", "missing field `surface`"},
      {with_name + R"(, "spot": [)" + red + "]}", "invalid length 1, expected a tuple of size 2"},
      {with_name + R"(, "spot": [)" + red + ", 0.5, 1]}",
       "invalid length 3, expected fewer elements in array"},
      {with_name + R"(, "spot": [)" + red + R"(, "0.5"]})",
       R"(invalid type: string "0.5", expected f32)"},
      {with_name + R"(, "spot": true})", "invalid type: boolean `true`, expected a tuple of size 2"},
      {with_name + R"(, "indicates": "MaskedAreas"})",
       "unknown variant `MaskedAreas`, expected `maskedAreas` or `selectedAreas`"},
      {with_name + R"(, "opacity": null})", "invalid type: null, expected f32"},
      {with_name + R"(, "color": null})", "invalid type: null, expected struct Color"},
  };
  for (const auto& c : cases_text) {
    EXPECT_EQ(marblewick_testing::json::error_of<ChannelM>(c[0]), c[1]) << c[0];
  }
}

}  // namespace
}  // namespace marblewick_format::manifest
