#include "libs/color/color.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace marblewick_color {
namespace {

namespace json = marblewick_base::json;

using marblewick_testing::json::compact;
using marblewick_testing::json::ErrorCase;

// Text is read as colours and pixel formats are, a repeated key refused.
template <typename T>
std::expected<T, std::string> read(std::string_view text) {
  return json::read_text_refusing_duplicates<T>(text);
}

template <typename T>
std::string error_of(std::string_view text) {
  return marblewick_testing::json::error_of_refusing_duplicates<T>(text);
}

constexpr std::string_view kModes =
    "expected one of `Bitmap`, `Grayscale`, `Indexed`, `Rgb`, `Cmyk`, `Lab`, `Multichannel`, "
    "`Duotone`";

TEST(ColorJson, Reads) {
  const Color red{ColorMode::Rgb, {1, 0, 0, 0}, 1};
  EXPECT_EQ(read<Color>(R"({"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": 1})"), red);
  EXPECT_EQ(read<Color>(R"({"mode": {"Rgb": null}, "c": [1, 0, 0, 0], "alpha": 1})"), red);
  EXPECT_EQ(read<Color>(R"({"alpha": 1, "name": "Red", "c": [1, 0, 0, 0], "mode": "Rgb"})"),
            red);
  EXPECT_EQ(read<Color>(R"(["Cmyk", [0, 0, 0, 1], 1])"),
            (Color{ColorMode::Cmyk, {0, 0, 0, 1}, 1}));
  // Any number, converted to the nearest single-precision value.
  EXPECT_EQ(read<Color>(R"(["Lab", [0.1, -2, 1e-50, 1.00000001], 0.5])"),
            (Color{ColorMode::Lab, {0.1f, -2.0f, 0.0f, 1.0f}, 0.5f}));
}

TEST(ColorJson, ReadingErrors) {
  const std::string lower_case = "unknown variant `rgb`, " + std::string(kModes);
  const ErrorCase cases[] = {
      {R"({"mode": "rgb", "c": [1, 0, 0, 0], "alpha": 1})", lower_case},
      {R"({"mode": "Rgb", "c": [1, 0, 0], "alpha": 1})",
       "invalid length 3, expected an array of length 4"},
      {R"({"mode": "Rgb", "c": [1, 0, 0, 0, 0], "alpha": 1})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"mode": "Rgb", "c": [1, 0, 0, 0]})", "missing field `alpha`"},
      {R"({"c": [1, 0, 0, 0], "alpha": 1})", "missing field `mode`"},
      {R"({"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": 1, "mode": "Lab"})",
       "duplicate field `mode`"},
      {R"({"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": null})",
       "invalid type: null, expected f32"},
      {R"({"mode": "Rgb", "c": [1, "0", 0, 0], "alpha": 1})",
       R"(invalid type: string "0", expected f32)"},
      {R"({"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": true})",
       "invalid type: boolean `true`, expected f32"},
      {R"({"mode": "Rgb", "c": {"r": 1}, "alpha": 1})",
       "invalid type: map, expected an array of length 4"},
      {R"({"mode": {}, "c": [1, 0, 0, 0], "alpha": 1})",
       "invalid value: map, expected map with a single key"},
      {R"({"mode": {"Rgb": null, "Lab": null}, "c": [1, 0, 0, 0], "alpha": 1})",
       "invalid value: map, expected map with a single key"},
      {R"({"mode": {"Rgb": 1}, "c": [1, 0, 0, 0], "alpha": 1})",
       "invalid type: integer `1`, expected unit"},
      {R"({"mode": 3, "c": [1, 0, 0, 0], "alpha": 1})",
       "invalid type: integer `3`, expected string or map"},
      {R"(["Cmyk", [0, 0, 0, 1]])", "invalid length 2, expected struct Color with 3 elements"},
      {R"(["Cmyk", [0, 0, 0, 1], 1, 0])", "invalid length 4, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct Color"},
      {R"("Rgb")", R"(invalid type: string "Rgb", expected struct Color)"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<Color>(c.input), c.expected) << c.input;
}

TEST(ColorJson, WritesShortestSingles) {
  EXPECT_EQ(compact(Color{ColorMode::Rgb, {1, 0, 0, 0}, 1}),
            R"({"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0})");
  EXPECT_EQ(compact(Color{ColorMode::Lab, {0.1f, 0.2f, 1.0f / 3.0f, -0.0f}, 0.75f}),
            R"({"mode":"Lab","c":[0.1,0.2,0.33333334,-0.0],"alpha":0.75})");
  for (std::size_t i = 0; i < 8; ++i) {
    const Color c{static_cast<ColorMode>(i), {0.1f, 0.7f, 1e-8f, 3e38f}, 0.3f};
    EXPECT_EQ(read<Color>(compact(c)), c) << compact(c);
  }
}

TEST(ColorJson, NonFiniteIsWrittenAsNullAndNotReadBack) {
  const float inf = std::numeric_limits<float>::infinity();
  const Color c{ColorMode::Rgb, {inf, -inf, 0, 0}, std::nanf("")};
  const std::string text = compact(c);
  EXPECT_EQ(text, R"({"mode":"Rgb","c":[null,null,0.0,0.0],"alpha":null})");
  EXPECT_FALSE(read<Color>(text));
  EXPECT_EQ(error_of<Color>(R"({"mode":"Rgb","c":[0,0,0,0],"alpha":null})"),
            "invalid type: null, expected f32");
}

// A value tree keeps keys sorted and holds the singles widened to doubles.
TEST(ColorJson, ValueTreeIsSortedAndWidened) {
  const Color c{ColorMode::Rgb, {0.1f, 0, 0, 0}, 1};
  EXPECT_EQ(json::to_value(c).dump(),
            R"({"alpha":1.0,"c":[0.10000000149011612,0.0,0.0,0.0],"mode":"Rgb"})");
  const Color nan_alpha{ColorMode::Rgb, {}, std::nanf("")};
  EXPECT_TRUE(json::to_value(nan_alpha)["alpha"].is_null());
}

// A colour paired with a number is a two-element array.
TEST(ColorJson, PairsAreTwoElementArrays) {
  using Stop = std::pair<float, Color>;
  const auto stop = json::read_text<Stop>(R"([0.25, ["Rgb", [0, 1, 0, 0], 1]])");
  ASSERT_TRUE(stop) << stop.error();
  EXPECT_EQ(*stop, (Stop{0.25f, {ColorMode::Rgb, {0, 1, 0, 0}, 1}}));
  EXPECT_EQ(json::read_text<Stop>("[0.25]").error(), "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(json::read_text<Stop>(R"([0.25, ["Rgb", [0, 1, 0, 0], 1], 3])").error(),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(json::to_text(*stop, json::Layout::Compact),
            R"([0.25,{"mode":"Rgb","c":[0.0,1.0,0.0,0.0],"alpha":1.0}])");
}

TEST(ColorEnumJson, NamesBothWays) {
  for (std::size_t i = 0; i < 8; ++i) {
    const auto mode = static_cast<ColorMode>(i);
    const std::string name(json_names(mode)[i]);
    EXPECT_EQ(json::to_text(mode), "\"" + name + "\"");
    EXPECT_EQ(json::read_text<ColorMode>("\"" + name + "\""), mode);
    EXPECT_EQ(json::read_text<ColorMode>("{\"" + name + "\": null}"), mode);
  }
  EXPECT_EQ(json::to_text(SampleType::U16), R"("U16")");
  EXPECT_EQ(json::read_text<SampleType>(R"("F32")"), SampleType::F32);
  EXPECT_EQ(json::read_text<SampleType>(R"("u8")").error(),
            "unknown variant `u8`, expected one of `U8`, `U16`, `F32`");
  EXPECT_EQ(json::read_text<SampleType>("8").error(),
            "invalid type: integer `8`, expected string or map");
  EXPECT_EQ(json::read_text<ColorMode>(R"("RGB")").error(),
            "unknown variant `RGB`, " + std::string(kModes));
}

TEST(ColorPixelFormatJson, FormsAndErrors) {
  const PixelFormat cmyk16{ColorMode::Cmyk, SampleType::U16, true};
  EXPECT_EQ(compact(cmyk16), R"({"mode":"Cmyk","sample":"U16","alpha":true})");
  EXPECT_EQ(read<PixelFormat>(compact(cmyk16)), cmyk16);
  EXPECT_EQ(read<PixelFormat>(R"(["Lab", "F32", false])"),
            (PixelFormat{ColorMode::Lab, SampleType::F32, false}));
  EXPECT_EQ(read<PixelFormat>(R"({"alpha": false, "depth": 8, "sample": "U8", "mode": "Rgb"})"),
            (PixelFormat{ColorMode::Rgb, SampleType::U8, false}));
  const ErrorCase cases[] = {
      {R"({"mode": "Rgb", "sample": "U8", "alpha": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"mode": "Rgb", "alpha": true})", "missing field `sample`"},
      {R"({"mode": "Rgb", "sample": "U8", "alpha": true, "alpha": false})",
       "duplicate field `alpha`"},
      {R"({"mode": "Rgb", "sample": "U32", "alpha": true})",
       "unknown variant `U32`, expected one of `U8`, `U16`, `F32`"},
      {R"(["Rgb", "U8"])", "invalid length 2, expected struct PixelFormat with 3 elements"},
      {R"(["Rgb", "U8", true, 1])", "invalid length 4, expected fewer elements in array"},
      {R"("Rgb")", R"(invalid type: string "Rgb", expected struct PixelFormat)"},
      {"null", "invalid type: null, expected struct PixelFormat"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<PixelFormat>(c.input), c.expected) << c.input;
}

// The finite-number check before the native manifest is written walks a
// colour as mode (no number), c[0]..c[3], alpha.
struct Swatch {
  Color fill;
  static constexpr std::string_view json_name = "Swatch";
  static constexpr auto fields() { return marblewick_base::json::Fields{json::required("fill", &Swatch::fill)}; }
};

std::optional<std::string> first_non_finite(const Swatch& s) {
  return json::walk_numbers(s, [](std::string_view path, const json::Number& n) {
    return json::is_finite(n) ? std::nullopt : std::optional<std::string>(path);
  });
}

TEST(ColorJson, NumberWalkPaths) {
  std::vector<std::string> paths;
  json::walk_numbers(Swatch{}, [&](std::string_view path, const json::Number&) {
    paths.emplace_back(path);
    return std::optional<std::string>();
  });
  EXPECT_EQ(paths, (std::vector<std::string>{"fill.c[0]", "fill.c[1]", "fill.c[2]", "fill.c[3]",
                                             "fill.alpha"}));
  const float nan = std::nanf("");
  EXPECT_EQ(first_non_finite({{ColorMode::Rgb, {0, 0, nan, 0}, 1}}), "fill.c[2]");
  EXPECT_EQ(first_non_finite({{ColorMode::Rgb, {0, 0, 0, 0}, -INFINITY}}), "fill.alpha");
  EXPECT_EQ(first_non_finite({{ColorMode::Rgb, {0, 0, 0, nan}, nan}}), "fill.c[3]");
  EXPECT_EQ(first_non_finite({{ColorMode::Rgb, {0, 1, 0, 0}, 1}}), std::nullopt);
}

}  // namespace
}  // namespace marblewick_color
