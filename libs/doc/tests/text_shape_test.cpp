// Text frames, warps, orientation and anti-aliasing: the written forms, the
// reading rules and messages of each, round trips, the number walk, and
// which warp ids deform the text and how their percentages act.

#include "libs/doc/tests/text_style_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace marblewick_doc::text::testing {
namespace {

using marblewick_base::json::Layout;
namespace warp = marblewick_geom::warp;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

vector::Knot corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, false}; }

PathText sample_path_text() {
  return {vector::Subpath{{corner(0, 0), corner(100, 0)}, false, vector::PathOp::Combine}, 12.5f,
          true};
}

constexpr std::string_view kSubpathText =
    R"({"closed":false,"knots":[)"
    R"({"anchor":{"x":0.0,"y":0.0},"in_ctrl":{"x":0.0,"y":0.0},"out_ctrl":{"x":0.0,"y":0.0},"smooth":false},)"
    R"({"anchor":{"x":100.0,"y":0.0},"in_ctrl":{"x":100.0,"y":0.0},"out_ctrl":{"x":100.0,"y":0.0},"smooth":false})"
    R"(],"op":"Combine"})";

TEST(TextShapeJson, WrittenForms) {
  EXPECT_EQ(json::to_text<TextShape>(PointText{}, Layout::Compact), R"("Point")");
  EXPECT_EQ(json::to_text<TextShape>(BoxText{0, 0, 200, 100}, Layout::Compact),
            R"({"Box":{"x":0.0,"y":0.0,"width":200.0,"height":100.0}})");
  EXPECT_EQ(json::to_text<TextShape>(sample_path_text(), Layout::Compact),
            R"({"Path":{"path":)" + std::string(kSubpathText) + R"(,"start":12.5,"flip":true}})");

  const TextWarp flag{"warpFlag", 50.0f, -10.0f, 0.1f, true};
  EXPECT_EQ(compact(flag),
            R"({"style":"warpFlag","value":50.0,"horizontal_distortion":-10.0,)"
            R"("vertical_distortion":0.1,"horizontal":true})");
  EXPECT_EQ(compact(std::optional<TextWarp>(flag)), compact(flag));
  EXPECT_EQ(compact(std::optional<TextWarp>()), "null");

  EXPECT_EQ(compact(Orientation::Vertical), R"("Vertical")");
  EXPECT_EQ(compact(AntiAlias::WindowsLcd), R"("WindowsLcd")");
  EXPECT_EQ(compact(AntiAlias::None), R"("None")");
}

TEST(TextShapeJson, ValueTreeSortsKeysWidensFloatsAndNullsNonFinite) {
  EXPECT_EQ(json::to_value<TextShape>(BoxText{0.1f, 0, kNaN, 100}).dump(),
            R"({"Box":{"height":100.0,"width":null,"x":0.10000000149011612,"y":0.0}})");
  EXPECT_EQ(tree_text(TextWarp{"warpArc", kInf, 0, 0, false}),
            R"({"horizontal":false,"horizontal_distortion":0.0,"style":"warpArc",)"
            R"("value":null,"vertical_distortion":0.0})");
  EXPECT_EQ(json::to_text<TextShape>(BoxText{kNaN, 0, 1, 1}, Layout::Compact),
            R"({"Box":{"x":null,"y":0.0,"width":1.0,"height":1.0}})");
}

TEST(TextShapeJson, ReadsEachForm) {
  struct Case {
    std::string input;
    TextShape expected;
  };
  const std::string path_object =
      R"({"Path":{"path":)" + std::string(kSubpathText) + R"(,"start":12.5,"flip":true}})";
  const std::string path_array =
      R"({"Path":[)" + std::string(kSubpathText) + R"(,12.5,true]})";
  const std::vector<Case> cases = {
      {R"("Point")", PointText{}},
      {R"({"Point":null})", PointText{}},
      {R"({"Box":{"x":0,"y":0,"width":200,"height":100}})", BoxText{0, 0, 200, 100}},
      {R"({"Box":{"height":100,"width":200,"y":0,"x":0,"depth":3}})", BoxText{0, 0, 200, 100}},
      {R"({"Box":[0,0,200,100]})", BoxText{0, 0, 200, 100}},
      {R"({"Box":[1.5,-2,3e2,0.25]})", BoxText{1.5f, -2, 300, 0.25f}},
      {path_object, sample_path_text()},
      {path_array, sample_path_text()},
  };
  for (const auto& c : cases) {
    auto r = read<TextShape>(c.input);
    ASSERT_TRUE(r) << c.input << ": " << r.error();
    EXPECT_EQ(*r, c.expected) << c.input;
  }
}

TEST(TextShapeJson, ReadErrors) {
  const std::string subpath(kSubpathText);
  const std::vector<BuiltErrorCase> cases = {
      {R"("point")", "unknown variant `point`, expected one of `Point`, `Box`, `Path`"},
      {R"({"Frame":{}})", "unknown variant `Frame`, expected one of `Point`, `Box`, `Path`"},
      {R"({"Point":1})", "invalid type: integer `1`, expected unit"},
      {R"("Box")", "invalid type: unit variant, expected struct variant"},
      {R"({"Box":null})", "invalid type: null, expected struct variant"},
      {R"({"Box":"wide"})", "invalid type: string \"wide\", expected struct variant"},
      {R"({"Box":{}})", "missing field `x`"},
      {R"({"Box":{"x":0,"y":0,"width":200}})", "missing field `height`"},
      {R"({"Box":{"x":0,"y":0,"height":1}})", "missing field `width`"},
      {R"({"Box":[0,0,200]})",
       "invalid length 3, expected struct variant TextShape::Box with 4 elements"},
      {R"({"Box":[]})", "invalid length 0, expected struct variant TextShape::Box with 4 elements"},
      {R"({"Box":[0,0,200,100,5]})", "invalid length 5, expected fewer elements in array"},
      {R"({"Box":{"x":null,"y":0,"width":1,"height":1}})", "invalid type: null, expected f32"},
      {R"({"Box":{"x":0,"y":0,"width":"w","height":1}})",
       "invalid type: string \"w\", expected f32"},
      // The first bad value in key order wins over a missing key.
      {R"({"Box":{"y":"a","x":"b"}})", "invalid type: string \"b\", expected f32"},
      {R"({"Path":{}})", "missing field `path`"},
      {R"({"Path":{"path":)" + subpath + R"(,"start":1}})", "missing field `flip`"},
      {R"({"Path":{"path":)" + subpath + R"(,"start":1,"flip":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"Path":[)" + subpath + R"(,1]})",
       "invalid length 2, expected struct variant TextShape::Path with 3 elements"},
      {R"({"Path":{"path":{"closed":false},"start":1,"flip":true}})", "missing field `knots`"},
      {R"({"Box":{},"Point":null})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {R"(["Point"])", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<TextShape>(c.input), c.expected) << c.input;
}

TEST(TextShapeJson, WarpReading) {
  const auto warp_of = [](std::string_view text) { return read<TextWarp>(text); };
  const TextWarp flag{"warpFlag", 50.0f, -10.0f, 0.0f, true};
  auto r = warp_of(R"({"style":"warpFlag","value":50,"horizontal_distortion":-10,)"
                   R"("vertical_distortion":0,"horizontal":true,"extra":[1]})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, flag);
  r = warp_of(R"(["warpFlag",50,-10,0,true])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, flag);

  const std::vector<ErrorCase> cases = {
      {R"({"style":"warpFlag","value":50,"horizontal_distortion":-10,"vertical_distortion":0})",
       "missing field `horizontal`"},
      {R"({})", "missing field `style`"},
      {R"({"horizontal":true,"value":1})", "missing field `style`"},
      {R"({"style":"warpArc","horizontal":true})", "missing field `value`"},
      {R"(["warpFlag",50,-10,0])", "invalid length 4, expected struct TextWarp with 5 elements"},
      {R"(["warpFlag",50,-10,0,true,1])", "invalid length 6, expected fewer elements in array"},
      {R"({"style":null,"value":0,"horizontal_distortion":0,"vertical_distortion":0,)"
       R"("horizontal":true})",
       "invalid type: null, expected a string"},
      {R"({"style":"","value":0,"horizontal_distortion":0,"vertical_distortion":null,)"
       R"("horizontal":true})",
       "invalid type: null, expected f32"},
      {R"("warpArc")", "invalid type: string \"warpArc\", expected struct TextWarp"},
  };
  marblewick_testing::json::expect_errors<TextWarp>(cases);

  // The layer's optional warp: null is no warp.
  auto none = read<std::optional<TextWarp>>("null");
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, std::nullopt);
  auto some = read<std::optional<TextWarp>>(R"(["warpFlag",50,-10,0,true])");
  ASSERT_TRUE(some) << some.error();
  EXPECT_EQ(*some, flag);
}

TEST(TextShapeJson, OrientationAndAntiAliasNames) {
  const std::vector<std::pair<std::string, AntiAlias>> modes = {
      {"None", AntiAlias::None},     {"Sharp", AntiAlias::Sharp},
      {"Crisp", AntiAlias::Crisp},   {"Strong", AntiAlias::Strong},
      {"Smooth", AntiAlias::Smooth}, {"Windows", AntiAlias::Windows},
      {"WindowsLcd", AntiAlias::WindowsLcd},
  };
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const auto& [name, mode] = modes[i];
    EXPECT_EQ(static_cast<std::size_t>(mode), i);
    auto r = read<AntiAlias>("\"" + name + "\"");
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(*r, mode);
    r = read<AntiAlias>("{\"" + name + "\":null}");
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(*r, mode);
  }
  EXPECT_EQ(error_of<AntiAlias>(R"("windowsLcd")"),
            "unknown variant `windowsLcd`, expected one of `None`, `Sharp`, `Crisp`, `Strong`, "
            "`Smooth`, `Windows`, `WindowsLcd`");
  auto vertical = read<Orientation>(R"({"Vertical":null})");
  ASSERT_TRUE(vertical);
  EXPECT_EQ(*vertical, Orientation::Vertical);
  EXPECT_EQ(error_of<Orientation>(R"("horizontal")"),
            "unknown variant `horizontal`, expected `Horizontal` or `Vertical`");
  EXPECT_EQ(error_of<Orientation>(R"({"Vertical":true})"),
            "invalid type: boolean `true`, expected unit");
}

TEST(TextShapeJson, RoundTripsThroughBothWriters) {
  const std::vector<TextShape> shapes = {PointText{}, BoxText{-3.25f, 0.1f, 1e-7f, 3e38f},
                                         sample_path_text()};
  for (const auto& shape : shapes) {
    auto from_text = read<TextShape>(json::to_text<TextShape>(shape, Layout::Pretty));
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*from_text, shape);
    auto from_tree = json::read<TextShape>(json::to_value<TextShape>(shape));
    ASSERT_TRUE(from_tree) << from_tree.error();
    EXPECT_EQ(*from_tree, shape);
  }
  for (const std::string style : {"warpTwist", "warpnone", ""}) {
    const TextWarp w{style, -250.0f, 0.5f, 1e30f, false};
    auto back = read<TextWarp>(compact(w));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, w);
  }
}

TEST(TextShapeJson, RandomValuesRoundTrip) {
  std::mt19937 rng(5117);
  const auto finite = [&] {
    for (;;) {
      const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      if (std::isfinite(f)) return f;
    }
  };
  const auto coin = [&] { return (rng() & 1u) != 0; };
  const std::string ids[] = {"warpArc", "warpFlag", "", "warp\"Odd\"\t", "Z\xC3\xBCrich"};
  for (int i = 0; i < 300; ++i) {
    TextShape shape;
    switch (rng() % 3) {
      case 0: shape = PointText{}; break;
      case 1: shape = BoxText{finite(), finite(), finite(), finite()}; break;
      default: {
        PathText on_path{{}, finite(), coin()};
        on_path.path.closed = coin();
        for (std::uint32_t k = rng() % 4; k > 0; --k) {
          on_path.path.knots.push_back(corner(static_cast<double>(finite()), -0.5 * k));
        }
        shape = on_path;
      }
    }
    for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
      auto back = read<TextShape>(json::to_text<TextShape>(shape, layout));
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(*back, shape);
    }
    auto from_tree = json::read<TextShape>(json::to_value<TextShape>(shape));
    ASSERT_TRUE(from_tree) << from_tree.error();
    EXPECT_EQ(*from_tree, shape);

    const std::optional<TextWarp> w =
        coin() ? std::nullopt
               : std::optional<TextWarp>(
                     TextWarp{ids[rng() % 5], finite(), finite(), finite(), coin()});
    auto warp_back = read<std::optional<TextWarp>>(compact(w));
    ASSERT_TRUE(warp_back) << warp_back.error();
    EXPECT_EQ(*warp_back, w);
    auto warp_tree = json::read<std::optional<TextWarp>>(json::to_value(w));
    ASSERT_TRUE(warp_tree) << warp_tree.error();
    EXPECT_EQ(*warp_tree, w);
  }
}

TEST(TextShapeJson, EqualityTakesNaNAsUnequal) {
  EXPECT_EQ(TextShape(BoxText{0, 0, 1, 1}), TextShape(BoxText{0, 0, 1, 1}));
  EXPECT_NE(TextShape(BoxText{0, 0, 1, 1}), TextShape(PointText{}));
  const TextShape nan_box = BoxText{kNaN, 0, 1, 1};
  EXPECT_NE(nan_box, nan_box);
  const TextWarp nan_warp{"warpArc", kNaN, 0, 0, true};
  EXPECT_NE(nan_warp, nan_warp);
  EXPECT_NE((TextWarp{"warpArc", 0, 0, 0, true}), (TextWarp{"warpArc", 0, 0, 0, false}));
}

TEST(TextShapeJson, NumberWalkNamesTheVariantLikeAField) {
  std::vector<std::string> paths;
  const auto collect = [&](std::string_view path, const json::Number&) {
    paths.emplace_back(path);
    return std::optional<std::string>();
  };
  json::walk_numbers<TextShape>(BoxText{0, 0, 1, 1}, collect);
  EXPECT_EQ(paths, (std::vector<std::string>{"Box.x", "Box.y", "Box.width", "Box.height"}));

  paths.clear();
  json::walk_numbers<TextShape>(PointText{}, collect);
  EXPECT_TRUE(paths.empty());

  PathText on_path = sample_path_text();
  on_path.path.knots[1].out_ctrl.y = std::nan("");
  const auto first_bad = json::walk_numbers<TextShape>(
      on_path, [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
        if (std::visit([](auto v) { return std::isfinite(static_cast<double>(v)); }, n)) {
          return std::nullopt;
        }
        return std::string(path);
      });
  EXPECT_EQ(first_bad, "Path.path.knots[1].out_ctrl.y");

  paths.clear();
  json::walk_numbers(TextWarp{"warpArc", 1, 2, 3, true}, collect);
  EXPECT_EQ(paths, (std::vector<std::string>{"value", "horizontal_distortion",
                                             "vertical_distortion"}));
}

TEST(TextShapeWarp, OnlyTheFifteenPresetIdsDeform) {
  const std::vector<std::pair<std::string, warp::WarpStyle>> presets = {
      {"warpArc", warp::WarpStyle::Arc},           {"warpArcLower", warp::WarpStyle::ArcLower},
      {"warpArcUpper", warp::WarpStyle::ArcUpper}, {"warpArch", warp::WarpStyle::Arch},
      {"warpBulge", warp::WarpStyle::Bulge},       {"warpShellLower", warp::WarpStyle::ShellLower},
      {"warpShellUpper", warp::WarpStyle::ShellUpper}, {"warpFlag", warp::WarpStyle::Flag},
      {"warpWave", warp::WarpStyle::Wave},         {"warpFish", warp::WarpStyle::Fish},
      {"warpRise", warp::WarpStyle::Rise},         {"warpFisheye", warp::WarpStyle::Fisheye},
      {"warpInflate", warp::WarpStyle::Inflate},   {"warpSqueeze", warp::WarpStyle::Squeeze},
      {"warpTwist", warp::WarpStyle::Twist},
  };
  for (const auto& [id, style] : presets) {
    EXPECT_EQ((TextWarp{id, 50, 0, 0, true}.preset()), style) << id;
  }
  for (const std::string id :
       {"warpflag", "WARPFLAG", "flag", "Flag", "warpNone", "warpCustom", "", " warpFlag",
        "warpFlag ", "warp Flag"}) {
    EXPECT_EQ((TextWarp{id, 50, 0, 0, true}.preset()), std::nullopt) << id;
  }

  const warp::Bounds bounds{0, 0, 200, 100};
  const auto flag = TextWarp{"warpFlag", 50, 0, 0, true}.style_warp(bounds);
  ASSERT_TRUE(flag);
  EXPECT_NE(flag->apply({50, 0}), (marblewick_geom::Point{50, 0}));
  for (const std::string id : {"warpflag", "flag", "warpNone"}) {
    EXPECT_FALSE((TextWarp{id, 50, 0, 0, true}.style_warp(bounds))) << id;
  }
  // Nothing to deform: no bend or distortion, or bounds without area.
  EXPECT_FALSE((TextWarp{"warpFlag", 0, 0, 0, true}.style_warp(bounds)));
  EXPECT_FALSE((TextWarp{"warpFlag", 50, 0, 0, true}.style_warp({0, 0, 0, 100})));
}

TEST(TextShapeWarp, PercentagesActClampedAndNonFiniteAsZero) {
  const warp::Bounds bounds{10, 20, 210, 120};
  const auto points = [&](float value, float h, float v, bool horizontal = true) {
    const auto w = TextWarp{"warpArc", value, h, v, horizontal}.style_warp(bounds);
    return w ? std::optional(w->points) : std::nullopt;
  };
  EXPECT_EQ(points(150, 0, 0), points(100, 0, 0));
  EXPECT_EQ(points(-250, 0, 0), points(-100, 0, 0));
  EXPECT_NE(points(100, 0, 0), points(99, 0, 0));
  EXPECT_EQ(points(50, 300, -101), points(50, 100, -100));
  EXPECT_EQ(points(kNaN, 40, 0), points(0, 40, 0));
  EXPECT_EQ(points(kInf, 40, 0), points(0, 40, 0));
  EXPECT_EQ(points(30, -kInf, 0), points(30, 0, 0));
  EXPECT_FALSE(points(kNaN, 0, 0));
  // The axis follows `horizontal`.
  EXPECT_NE(points(50, 0, 0, true), points(50, 0, 0, false));
}

}  // namespace
}  // namespace marblewick_doc::text::testing
