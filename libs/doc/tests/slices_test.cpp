// Slices: the automatic cut, the full numbered and named list, base names
// and the camelCase JSON form.

#include "libs/doc/slices.hpp"

#include "libs/base/json/entry.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace marblewick_doc::slices {
namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

Slice user_slice(std::uint32_t id, std::string name, Rect rect) {
  Slice s;
  s.id = id;
  s.name = std::move(name);
  s.rect = rect;
  return s;
}

ResolvedSlice automatic(std::string name, std::size_t number, Rect rect) {
  return {std::move(name), std::nullopt, number, rect, SliceOrigin::Auto, SliceKind::Image};
}

ResolvedSlice stored(std::string name, std::uint32_t id, std::size_t number, Rect rect) {
  return {std::move(name), id, number, rect, SliceOrigin::User, SliceKind::Image};
}

// ---- auto_slices ----

TEST(SlicesAuto, CutsTheUncoveredArea) {
  struct Case {
    const char* what;
    Rect bounds;
    std::vector<Rect> covers;
    std::vector<Rect> expected;
  };
  const Case cases[] = {
      {"corner cover", {0, 0, 100, 100}, {{0, 0, 10, 10}}, {{10, 0, 100, 10}, {0, 10, 100, 100}}},
      {"runs merge down across rows cut by another cover",
       {0, 0, 100, 100},
       {{10, 10, 20, 20}, {50, 15, 60, 25}},
       {{0, 0, 100, 10},
        {0, 10, 10, 20},
        {20, 10, 100, 15},
        {20, 15, 50, 20},
        {60, 15, 100, 25},
        {0, 20, 50, 25},
        {0, 25, 100, 100}}},
      {"no covers", {-5, 3, 7, 9}, {}, {{-5, 3, 7, 9}}},
      {"empty bounds", {10, 10, 10, 50}, {{0, 0, 5, 5}}, {}},
      {"inverted bounds", {10, 10, 0, 50}, {}, {}},
      {"cover holds the bounds", {0, 0, 10, 10}, {{-1, -1, 11, 11}}, {}},
      {"covers outside or empty are dropped",
       {0, 0, 10, 10},
       {{20, 20, 30, 30}, {5, 5, 5, 9}, {3, 3, 2, 2}},
       {{0, 0, 10, 10}}},
      {"cover clipped to the bounds", {0, 0, 10, 10}, {{5, -20, 40, 40}}, {{0, 0, 5, 10}}},
      {"centre hole",
       {0, 0, 30, 30},
       {{10, 10, 20, 20}},
       {{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}}},
      // An L of two strips: right of the first cover above the second,
      // left of the second below the first.
      {"overlapping covers",
       {0, 0, 10, 10},
       {{0, 0, 6, 6}, {4, 4, 10, 10}},
       {{6, 0, 10, 4}, {0, 6, 4, 10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(auto_slices(c.bounds, c.covers), c.expected) << c.what;
}

TEST(SlicesAuto, ExtremeEdges) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(auto_slices({lo, lo, hi, hi}, std::vector<Rect>{{0, 0, hi, hi}}),
            (std::vector<Rect>{{lo, lo, hi, 0}, {lo, 0, 0, hi}}));
}

// ---- resolve ----

TEST(SlicesResolve, NoSlicesIsOneAutomaticSliceNamedByTheBase) {
  EXPECT_EQ(resolve("Poster.png", 100, 80, Slices{}),
            (std::vector<ResolvedSlice>{automatic("Poster", 1, {0, 0, 100, 80})}));
}

TEST(SlicesResolve, OneUserSliceAmongFourAutomaticOnes) {
  Slices slices;
  slices.list = {user_slice(7, "logo", {10, 10, 20, 20})};
  EXPECT_EQ(resolve("Poster.png", 100, 100, slices),
            (std::vector<ResolvedSlice>{
                automatic("Poster_01", 1, {0, 0, 100, 10}),
                automatic("Poster_02", 2, {0, 10, 10, 20}),
                stored("logo", 7, 3, {10, 10, 20, 20}),
                automatic("Poster_04", 4, {20, 10, 100, 20}),
                automatic("Poster_05", 5, {0, 20, 100, 100}),
            }));
  slices.list[0].name.clear();
  const auto unnamed = resolve("Poster.png", 100, 100, slices);
  ASSERT_EQ(unnamed.size(), 5u);
  EXPECT_EQ(unnamed[2], stored("Poster_03", 7, 3, {10, 10, 20, 20}));
}

TEST(SlicesResolve, AnEarlierSliceIsCutByALaterOne) {
  Slices slices;
  slices.list = {user_slice(1, "logo", {0, 0, 30, 30}), user_slice(2, "", {10, 10, 20, 20})};
  EXPECT_EQ(resolve("Poster.png", 30, 30, slices),
            (std::vector<ResolvedSlice>{
                stored("logo", 1, 1, {0, 0, 30, 10}),
                stored("logo-02", 1, 2, {0, 10, 10, 20}),
                stored("Poster_03", 2, 3, {10, 10, 20, 20}),
                stored("logo-04", 1, 4, {20, 10, 30, 20}),
                stored("logo-05", 1, 5, {0, 20, 30, 30}),
            }));

  // Reversed stacking: the big slice now lies over the small one, which
  // leaves no entry.
  std::swap(slices.list[0], slices.list[1]);
  EXPECT_EQ(resolve("Poster.png", 30, 30, slices),
            (std::vector<ResolvedSlice>{stored("logo", 1, 1, {0, 0, 30, 30})}));
}

TEST(SlicesResolve, PiecesAndAutomaticSlicesInterleaveByTopThenLeft) {
  Slices slices;
  slices.list = {user_slice(1, "logo", {0, 0, 60, 40}), user_slice(2, "badge", {20, 10, 40, 30})};
  slices.list[1].origin = SliceOrigin::Layer;
  slices.list[1].kind = SliceKind::NoImage;
  slices.list[1].layer = LayerId{99};
  EXPECT_EQ(resolve("Poster.png", 100, 100, slices),
            (std::vector<ResolvedSlice>{
                stored("logo", 1, 1, {0, 0, 60, 10}),
                automatic("Poster_02", 2, {60, 0, 100, 40}),
                stored("logo-03", 1, 3, {0, 10, 20, 30}),
                {"badge", 2, 4, {20, 10, 40, 30}, SliceOrigin::Layer, SliceKind::NoImage},
                stored("logo-05", 1, 5, {40, 10, 60, 30}),
                stored("logo-06", 1, 6, {0, 30, 60, 40}),
                automatic("Poster_07", 7, {0, 40, 100, 100}),
            }));
}

TEST(SlicesResolve, SlicesAreClippedToTheCanvas) {
  Slices slices;
  slices.list = {user_slice(1, "out", {60, 60, 70, 70}), user_slice(2, "edge", {-10, 30, 10, 80}),
                 user_slice(3, "flat", {5, 5, 5, 20})};
  EXPECT_EQ(resolve("a", 50, 50, slices),
            (std::vector<ResolvedSlice>{
                automatic("a_01", 1, {0, 0, 50, 30}),
                stored("edge", 2, 2, {0, 30, 10, 50}),
                automatic("a_03", 3, {10, 30, 50, 50}),
            }));
  // Only a slice covering the whole canvas: one entry, under its own name.
  slices.list = {user_slice(4, "", {-5, -5, 500, 500})};
  EXPECT_EQ(resolve("a", 50, 50, slices), (std::vector<ResolvedSlice>{stored("a", 4, 1, {0, 0, 50, 50})}));
}

TEST(SlicesResolve, NumbersHaveAtLeastTwoDigits) {
  // 100 one-pixel slices on even columns, automatic slices between them.
  Slices slices;
  for (std::int32_t i = 0; i < 100; ++i) {
    slices.list.push_back(user_slice(static_cast<std::uint32_t>(i), "", {2 * i, 0, 2 * i + 1, 1}));
  }
  const auto out = resolve("Poster.png", 199, 1, slices);
  ASSERT_EQ(out.size(), 199u);
  EXPECT_EQ(out[0], stored("Poster_01", 0, 1, {0, 0, 1, 1}));
  EXPECT_EQ(out[8].name, "Poster_09");
  EXPECT_EQ(out[9].name, "Poster_10");
  EXPECT_EQ(out[99], automatic("Poster_100", 100, {99, 0, 100, 1}));
  EXPECT_EQ(out[198], stored("Poster_199", 99, 199, {198, 0, 199, 1}));

  Slices named;
  named.list = {user_slice(1, "strip", {0, 0, 1, 1}), user_slice(2, "", {0, 0, 1, 1})};
  for (std::int32_t i = 0; i < 110; ++i) named.list.push_back(user_slice(3, "", {i + 1, 0, i + 2, 1}));
  named.list[1].rect = {-1, -1, -1, -1};  // leaves nothing
  named.list.push_back(user_slice(9, "strip", {200, 0, 201, 1}));
  const auto pieces = resolve("x", 202, 1, named);
  ASSERT_EQ(pieces.size(), 114u);
  EXPECT_EQ(pieces[0].name, "strip");
  EXPECT_EQ(pieces[110], stored("x_111", 3, 111, {110, 0, 111, 1}));
  EXPECT_EQ(pieces[111], automatic("x_112", 112, {111, 0, 200, 1}));
  // A second slice of the same name is its own first entry.
  EXPECT_EQ(pieces[112], stored("strip", 9, 113, {200, 0, 201, 1}));
  EXPECT_EQ(pieces[113], automatic("x_114", 114, {201, 0, 202, 1}));
}

TEST(SlicesResolve, EmptyCanvasGivesNoEntries) {
  Slices slices;
  slices.list = {user_slice(1, "a", {0, 0, 10, 10})};
  EXPECT_TRUE(resolve("Poster.png", 0, 0, slices).empty());
  EXPECT_TRUE(resolve("Poster.png", 0, 10, Slices{}).empty());
  EXPECT_TRUE(resolve("Poster.png", 10, 0, Slices{}).empty());
}

TEST(SlicesResolve, SidesBeyondTheSignedRangeAreCapped) {
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(resolve("big", 4294967295u, 3000000000u, Slices{}),
            (std::vector<ResolvedSlice>{automatic("big", 1, {0, 0, hi, hi})}));
}

// ---- base_name ----

TEST(SlicesBaseName, ReplacesEverythingButAlphanumericsAndHyphens) {
  struct Case {
    std::string_view name;
    std::string_view base;
  };
  const Case cases[] = {
      // The stem is everything before the last "."; the dot before "final"
      // is inside it and becomes "_" like the blank and the parentheses.
      {"my photo (1).final.jpg", "my_photo__1__final"},
      {".hidden", "Untitled"},
      {"", "Untitled"},
      {".", "Untitled"},
      {"naïve-file.tif", "naïve-file"},
      {"Poster.png", "Poster"},
      {"no extension", "no_extension"},
      {"under_score", "under_score"},
      {"..png", "_"},
      {"a.b.c", "a_b"},
      {"trailing.", "trailing"},
      {"日本語 ファイル.psd", "日本語_ファイル"},
      {"Straße", "Straße"},
      {"हिंदी.png", "हिंदी"},  // vowel signs are alphabetic marks
      {"x²½Ⅻ٣.png", "x²½Ⅻ٣"},     // other numerals, letter numbers, Arabic-Indic digits
      {"e\xCC\x81", "e_"},        // a combining acute accent is no letter
      {"smile😀.png", "smile_"},  // one character, one underscore
      {"tab\there", "tab_here"},
      {"bad\xFF\xC3z", "bad__z"},  // each stray byte counts as one character
      {"a+b=c&d", "a_b_c_d"},
  };
  for (const Case& c : cases) EXPECT_EQ(base_name(c.name), c.base) << c.name;
}

// ---- JSON ----

Slice full_slice() {
  Slice s;
  s.id = 3;
  s.group_id = 4;
  s.origin = SliceOrigin::Layer;
  s.layer = LayerId{17};
  s.name = "logo";
  s.rect = {-1, 2, 30, 40};
  s.kind = SliceKind::Table;
  s.url = "https://example.invalid/a?b=1";
  s.target = "_blank";
  s.message = "hi";
  s.alt = "Logo";
  s.cell_text_is_html = true;
  s.cell_text = "<b>x</b>";
  s.horizontal_align = 2;
  s.vertical_align = 4;
  s.background = std::array<std::uint8_t, 4>{255, 10, 20, 30};
  s.outsets = {1, -2, 3, -4};
  return s;
}

TEST(SlicesJson, GoldenTexts) {
  EXPECT_EQ(compact(Slice{}),
            R"({"id":0,"groupId":0,"origin":"user","layer":null,"name":"",)"
            R"("rect":{"x0":0,"y0":0,"x1":0,"y1":0},"kind":"image","url":"","target":"",)"
            R"("message":"","alt":"","cellTextIsHtml":false,"cellText":"","horizontalAlign":0,)"
            R"("verticalAlign":0,"background":null,"outsets":[0,0,0,0]})");
  Slices slices;
  slices.group_name = "Set 1";
  slices.list = {full_slice()};
  EXPECT_EQ(compact(slices),
            R"({"groupName":"Set 1","list":[{"id":3,"groupId":4,"origin":"layer","layer":17,)"
            R"("name":"logo","rect":{"x0":-1,"y0":2,"x1":30,"y1":40},"kind":"table",)"
            R"("url":"https://example.invalid/a?b=1","target":"_blank","message":"hi","alt":"Logo",)"
            R"("cellTextIsHtml":true,"cellText":"<b>x</b>","horizontalAlign":2,"verticalAlign":4,)"
            R"("background":[255,10,20,30],"outsets":[1,-2,3,-4]}]})");
  EXPECT_EQ(json::to_value(slices).dump(),
            R"({"groupName":"Set 1","list":[{"alt":"Logo","background":[255,10,20,30],)"
            R"("cellText":"<b>x</b>","cellTextIsHtml":true,"groupId":4,"horizontalAlign":2,"id":3,)"
            R"("kind":"table","layer":17,"message":"hi","name":"logo","origin":"layer",)"
            R"("outsets":[1,-2,3,-4],"rect":{"x0":-1,"x1":30,"y0":2,"y1":40},"target":"_blank",)"
            R"("url":"https://example.invalid/a?b=1","verticalAlign":4}]})");
  EXPECT_EQ(compact(Slices{}), R"({"groupName":"","list":[]})");
}

TEST(SlicesJson, MissingKeysReadAsDefaults) {
  EXPECT_EQ(read<Slices>("{}").value(), Slices{});
  EXPECT_EQ(read<Slices>("[]").value(), Slices{});
  EXPECT_EQ(read<Slice>("{}").value(), Slice{});
  EXPECT_EQ(read<Slice>(R"({"snake_case_id": 5, "group_id": 3})").value(), Slice{});

  Slice partial;
  partial.id = 5;
  partial.name = "n";
  EXPECT_EQ(read<Slice>(R"({"name":"n","id":5,"layer":null,"background":null})").value(), partial);
  EXPECT_EQ(read<Slice>(R"([5, 0, "user", null, "n"])").value(), partial);

  const auto slices = read<Slices>(R"(["g", [{"origin": "auto"}]])");
  ASSERT_TRUE(slices) << slices.error();
  EXPECT_EQ(slices->group_name, "g");
  ASSERT_EQ(slices->list.size(), 1u);
  EXPECT_EQ(slices->list[0].origin, SliceOrigin::Auto);
}

TEST(SlicesJson, ArrayFormOfAllSeventeenValues) {
  const auto s = read<Slice>(
      R"([3, 4, "layer", 17, "logo", [-1, 2, 30, 40], "table", "https://example.invalid/a?b=1",)"
      R"( "_blank", "hi", "Logo", true, "<b>x</b>", 2, 4, [255, 10, 20, 30], [1, -2, 3, -4]])");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, full_slice());
}

TEST(SlicesJson, ReadErrors) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"origin":"manual"})", "unknown variant `manual`, expected one of `auto`, `layer`, `user`"},
      {R"({"kind":"NoImage"})", "unknown variant `NoImage`, expected one of `image`, `noImage`, `table`"},
      {R"({"origin":{"user":5}})", "invalid type: integer `5`, expected unit"},
      {R"({"origin":3})", "invalid type: integer `3`, expected string or map"},
      {R"({"layer":"7"})", "invalid type: string \"7\", expected u64"},
      {R"({"layer":-7})", "invalid value: integer `-7`, expected u64"},
      {R"({"id":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"groupId":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"rect":{"x0":0,"y0":0,"x1":5}})", "missing field `y1`"},
      {R"({"rect":{"x0":0,"y0":0,"x1":2147483648,"y1":1}})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"background":[255,0,0]})", "invalid length 3, expected an array of length 4"},
      {R"({"background":[255,0,0,256]})", "invalid value: integer `256`, expected u8"},
      {R"({"outsets":[0,0,0,0,0]})", "invalid length 5, expected fewer elements in array"},
      {R"({"cellTextIsHtml":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"([0,0,"user",null,"","",0])", "invalid type: string \"\", expected struct Rect"},
      {R"([0,0,"user",null,"",[0,0,0,0],"image","","","","",false,"",0,0,null,[0,0,0,0],1])",
       "invalid length 18, expected fewer elements in array"},
      {R"("slice")", "invalid type: string \"slice\", expected struct Slice"},
  };
  for (const Case& c : cases) {
    const auto s = read<Slice>(c.text);
    ASSERT_FALSE(s) << c.text;
    EXPECT_EQ(s.error(), c.error) << c.text;
  }
  const Case list_cases[] = {
      {R"(5)", "invalid type: integer `5`, expected struct Slices"},
      {R"({"list":{}})", "invalid type: map, expected a sequence"},
      {R"({"groupName":null})", "invalid type: null, expected a string"},
      {R"(["", [], 1])", "invalid length 3, expected fewer elements in array"},
      {R"({"list":[{}, {"kind":"slice"}]})",
       "unknown variant `slice`, expected one of `image`, `noImage`, `table`"},
  };
  for (const Case& c : list_cases) {
    const auto s = read<Slices>(c.text);
    ASSERT_FALSE(s) << c.text;
    EXPECT_EQ(s.error(), c.error) << c.text;
  }
}

TEST(SlicesJson, RoundTripsThroughBothWriters) {
  Slices slices;
  slices.group_name = "Grüße \"quoted\"";
  slices.list = {full_slice(), Slice{}, user_slice(9, "x", {5, 5, 1, 1})};
  slices.list[1].origin = SliceOrigin::Auto;
  slices.list[1].kind = SliceKind::NoImage;
  for (const std::string& text :
       {compact(slices), pretty(slices), json::to_value(slices).dump()}) {
    const auto back = read<Slices>(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_EQ(*back, slices) << text;
  }
}

TEST(SlicesJson, NumberWalkNamesCamelCaseKeys) {
  Slices slices;
  slices.list = {Slice{}, full_slice()};
  std::vector<std::string> paths;
  json::walk_numbers(slices, [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
    if (path.starts_with("list[1]")) paths.emplace_back(path);
    return std::nullopt;
  });
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "list[1].id", "list[1].groupId", "list[1].layer", "list[1].rect.x0",
                       "list[1].rect.y0", "list[1].rect.x1", "list[1].rect.y1",
                       "list[1].horizontalAlign", "list[1].verticalAlign", "list[1].background[0]",
                       "list[1].background[1]", "list[1].background[2]", "list[1].background[3]",
                       "list[1].outsets[0]", "list[1].outsets[1]", "list[1].outsets[2]",
                       "list[1].outsets[3]"}));
}

}  // namespace
}  // namespace marblewick_doc::slices

// ---- properties over random layouts ----

namespace marblewick_doc::slices {
namespace {

std::int64_t area(const Rect& r) { return r.is_empty() ? 0 : r.width() * r.height(); }

Rect intersection(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Pixels of `bounds` inside at least one cover, counted on a small grid.
std::int64_t covered_area(const Rect& bounds, const std::vector<Rect>& covers) {
  std::int64_t n = 0;
  for (std::int32_t y = bounds.y0; y < bounds.y1; ++y) {
    for (std::int32_t x = bounds.x0; x < bounds.x1; ++x) {
      for (const Rect& c : covers) {
        if (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) {
          ++n;
          break;
        }
      }
    }
  }
  return n;
}

Rect random_rect(std::mt19937& rng, std::int32_t lo, std::int32_t hi) {
  std::uniform_int_distribution<std::int32_t> d(lo, hi);
  const std::int32_t x0 = d(rng), y0 = d(rng);
  return {x0, y0, x0 + d(rng) / 2, y0 + d(rng) / 2};
}

TEST(SlicesProperties, AutoSlicesTileExactlyTheUncoveredArea) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    const Rect bounds = random_rect(rng, -10, 40);
    std::vector<Rect> covers(rng() % 6);
    for (Rect& c : covers) c = random_rect(rng, -20, 60);
    const std::vector<Rect> out = auto_slices(bounds, covers);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_FALSE(out[i].is_empty()) << round;
      ASSERT_EQ(intersection(out[i], bounds), out[i]) << round;
      for (const Rect& c : covers) ASSERT_TRUE(intersection(out[i], c).is_empty()) << round;
      for (std::size_t j = 0; j < i; ++j) ASSERT_TRUE(intersection(out[i], out[j]).is_empty()) << round;
      // Ordered by the row they start in, then left to right.
      if (i > 0) {
        ASSERT_TRUE(out[i - 1].y0 < out[i].y0 || (out[i - 1].y0 == out[i].y0 && out[i - 1].x0 < out[i].x0))
            << round;
      }
      sum += area(out[i]);
    }
    EXPECT_EQ(sum, area(bounds) - covered_area(bounds, covers)) << round;
  }
}

TEST(SlicesProperties, ResolveTilesTheCanvasWithNumberedEntries) {
  std::mt19937 rng(777);
  for (int round = 0; round < 200; ++round) {
    const auto w = static_cast<std::uint32_t>(rng() % 40);
    const auto h = static_cast<std::uint32_t>(rng() % 40);
    Slices slices;
    for (std::uint32_t i = rng() % 5; i > 0; --i) {
      slices.list.push_back(user_slice(i, (rng() % 2) ? "s" : "", random_rect(rng, -10, 45)));
    }
    const auto out = resolve("doc.png", w, h, slices);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i].number, i + 1);
      ASSERT_FALSE(out[i].rect.is_empty());
      ASSERT_EQ(intersection(out[i].rect, Rect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}),
                out[i].rect);
      for (std::size_t j = 0; j < i; ++j) ASSERT_TRUE(intersection(out[i].rect, out[j].rect).is_empty());
      ASSERT_EQ(out[i].id.has_value(), out[i].origin != SliceOrigin::Auto);
      sum += area(out[i].rect);
    }
    EXPECT_EQ(sum, std::int64_t{w} * h) << round;
  }
}

TEST(SlicesProperties, RandomRecordsRoundTrip) {
  std::mt19937 rng(99);
  const auto text = [&] {
    static const std::string_view parts[] = {"", "a", "é", "\"", "\\", "\n", "<td>", "😀"};
    std::string s;
    for (unsigned n = rng() % 4; n > 0; --n) s += parts[rng() % std::size(parts)];
    return s;
  };
  for (int round = 0; round < 100; ++round) {
    Slices slices;
    slices.group_name = text();
    for (unsigned n = rng() % 4; n > 0; --n) {
      Slice s;
      s.id = static_cast<std::uint32_t>(rng());
      s.group_id = static_cast<std::uint32_t>(rng());
      s.origin = static_cast<SliceOrigin>(rng() % 3);
      if (rng() % 2) s.layer = LayerId{(std::uint64_t{rng()} << 32) | rng()};
      s.name = text();
      s.rect = {static_cast<std::int32_t>(rng()), static_cast<std::int32_t>(rng()),
                static_cast<std::int32_t>(rng()), static_cast<std::int32_t>(rng())};
      s.kind = static_cast<SliceKind>(rng() % 3);
      s.url = text();
      s.target = text();
      s.message = text();
      s.alt = text();
      s.cell_text_is_html = rng() % 2;
      s.cell_text = text();
      s.horizontal_align = rng() % 5;
      s.vertical_align = static_cast<std::uint32_t>(rng());
      if (rng() % 2) {
        s.background = std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                                   static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
      }
      s.outsets = {static_cast<std::int32_t>(rng()), -1, 0, static_cast<std::int32_t>(rng())};
      slices.list.push_back(std::move(s));
    }
    for (const std::string& t : {compact(slices), json::to_value(slices).dump()}) {
      ASSERT_EQ(read<Slices>(t).value(), slices) << t;
    }
  }
}

}  // namespace
}  // namespace marblewick_doc::slices
