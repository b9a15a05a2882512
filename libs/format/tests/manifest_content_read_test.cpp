// Reading content and smart-source records: the tag step (names, positions
// in the buffered form only), the object and array forms of each kind, the
// defaults, and group children read from the buffered form.

#include "libs/format/manifest/layer.hpp"

#include "libs/base/json/entry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_format::manifest {
namespace {

namespace json = marblewick_base::json;
using nlohmann::json_literals::operator""_json;
using json::ReadMode;

const nlohmann::json& surface() {
  static const nlohmann::json s =
      R"({"format": {"mode": "Grayscale", "sample": "U8", "alpha": false}, "default": "ff",
          "tiles": []})"_json;
  return s;
}

const nlohmann::json& affine() {
  static const nlohmann::json m = R"({"m": [1, 0, 0, 1, 0, 0]})"_json;
  return m;
}

const nlohmann::json& color() {
  static const nlohmann::json c = R"({"mode": "Rgb", "c": [0, 0, 0, 0], "alpha": 1})"_json;
  return c;
}

nlohmann::json raster() { return {{"kind", "raster"}, {"surface", surface()}}; }

nlohmann::json text() {
  return {{"kind", "text"}, {"text", "Hi"},       {"font_family", "Sans"},
          {"size_pt", 12},  {"color", color()},   {"transform", affine()}};
}

nlohmann::json smart() {
  return {{"kind", "smart"},
          {"source", {{"kind", "linked"}, {"path", "/a.png"}}},
          {"transform", affine()},
          {"smart_filters", nlohmann::json::array()}};
}

nlohmann::json with(nlohmann::json value, const char* key, nlohmann::json replacement) {
  value[key] = std::move(replacement);
  return value;
}

nlohmann::json without(nlohmann::json value, const char* key) {
  value.erase(key);
  return value;
}

// A text record's rest in the array form: `count` elements after the tag,
// the two optional positions null.
nlohmann::json text_array(std::size_t count) {
  nlohmann::json array = {"text", "Hi", "Sans", 12, color(), affine(), nullptr, nullptr};
  const nlohmann::json defaults[] = {nlohmann::json::array(), nlohmann::json::array(), "Point",
                                     "Horizontal", "Smooth", nullptr, nullptr};
  for (std::size_t i = 7; i < count; ++i) array.push_back(defaults[i - 7]);
  array.erase(array.begin() + static_cast<std::ptrdiff_t>(count) + 1, array.end());
  return array;
}

std::string error_of(const nlohmann::json& node, ReadMode mode) {
  const auto read = json::read<ContentM>(node, mode);
  return read ? std::string("(read)") : read.error();
}

struct Case {
  const char* what;
  nlohmann::json input;
  std::string tree;
  std::string buffered;  // empty: as in the value tree
};

constexpr std::string_view kKinds =
    "one of `raster`, `group`, `adjustment`, `fill`, `text`, `shape`, `smart`";

TEST(ContentRecordRead, ErrorTexts) {
  const std::string unknown_video = "unknown variant `video`, expected " + std::string(kKinds);
  const std::vector<Case> cases{
      {"raster without surface", R"({"kind": "raster"})"_json, "missing field `surface`", {}},
      {"no kind", without(raster(), "kind"), "missing field `kind`", {}},
      {"empty array", nlohmann::json::array(), "missing field `kind`", {}},
      {"unknown kind", with(raster(), "kind", "video"), unknown_video, {}},
      {"capitalised kind", with(raster(), "kind", "Raster"),
       "unknown variant `Raster`, expected " + std::string(kKinds), {}},
      {"a string", "raster", "invalid type: string \"raster\", expected internally tagged enum ContentM",
       {}},
      {"null", nullptr, "invalid type: null, expected internally tagged enum ContentM", {}},
      {"a number", 3, "invalid type: integer `3`, expected internally tagged enum ContentM", {}},
      {"kind by position", with(raster(), "kind", 0),
       "invalid type: integer `0`, expected variant identifier", "(read)"},
      {"position past the kinds", with(raster(), "kind", 7),
       "invalid type: integer `7`, expected variant identifier",
       "invalid value: integer `7`, expected variant index 0 <= i < 7"},
      {"negative position", with(raster(), "kind", -1),
       "invalid type: integer `-1`, expected variant identifier", {}},
      {"kind a boolean", with(raster(), "kind", true),
       "invalid type: boolean `true`, expected variant identifier", {}},
      {"raster array without surface", R"(["raster"])"_json,
       "invalid length 0, expected struct variant ContentM::Raster with 1 element", {}},
      {"raster array too long", nlohmann::json::array({"raster", surface(), 1}),
       "invalid length 2, expected 1 element in sequence", {}},
      {"text array of six", text_array(6),
       "invalid length 6, expected struct variant ContentM::Text with 13 elements", {}},
      {"smart array without anything", R"(["smart"])"_json,
       "invalid length 1, expected struct variant ContentM::Smart with 11 elements", {}},
      {"text without transform", without(text(), "transform"), "missing field `transform`", {}},
      {"bad color before bad text", with(with(text(), "text", 1), "color", "red"),
       "invalid type: string \"red\", expected struct Color", {}},
      {"group children null", R"({"kind": "group", "children": null, "expanded": true})"_json,
       "invalid type: null, expected a sequence", {}},
      {"group without expanded", R"({"kind": "group", "children": []})"_json,
       "missing field `expanded`", {}},
      {"group child null", R"({"kind": "group", "children": [null], "expanded": true})"_json,
       "invalid type: null, expected struct LayerM", {}},
      {"smart without filters", without(smart(), "smart_filters"), "missing field `smart_filters`",
       {}},
      {"negative contents id", with(smart(), "contents_id", -1),
       "invalid value: integer `-1`, expected u64", {}},
      {"fractional contents id", with(smart(), "contents_id", 1.5),
       "invalid type: floating point `1.5`, expected u64", {}},
      {"short perspective", with(smart(), "perspective", R"([1, 0, 0, 0, 1, 0, 0, 0])"_json),
       "invalid length 8, expected an array of length 9", {}},
      {"long perspective", with(smart(), "perspective", R"([1, 0, 0, 0, 1, 0, 0, 0, 1, 0])"_json),
       "invalid length 10, expected 9 elements in sequence", {}},
      {"embedded source without blob",
       with(smart(), "source", R"({"kind": "embedded", "file_name": "a.psd"})"_json),
       "missing field `blob`", {}},
      {"source by position past the kinds", with(smart(), "source", R"({"kind": 2})"_json),
       "invalid value: integer `2`, expected variant index 0 <= i < 2", {}},
      {"unknown source", with(smart(), "source", R"({"kind": "cloud"})"_json),
       "unknown variant `cloud`, expected `embedded` or `linked`", {}},
      {"source a string", with(smart(), "source", "a"),
       "invalid type: string \"a\", expected internally tagged enum SmartSourceM", {}},
      {"source without kind", with(smart(), "source", R"({"path": "/a"})"_json),
       "missing field `kind`", {}},
      {"embedded source array too long",
       with(smart(), "source", R"(["embedded", "a", "b", "c"])"_json),
       "invalid length 3, expected 2 elements in sequence", {}},
      {"linked source array empty", with(smart(), "source", R"(["linked"])"_json),
       "invalid length 0, expected struct variant SmartSourceM::Linked with 1 element", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(c.input, ReadMode::Tree), c.tree);
    EXPECT_EQ(error_of(c.input, ReadMode::Buffered), c.buffered.empty() ? c.tree : c.buffered);
  }

  nlohmann::json fourteen = text_array(13);
  fourteen.push_back(nullptr);
  EXPECT_EQ(error_of(fourteen, ReadMode::Tree), "invalid length 14, expected 13 elements in sequence");
}

TEST(ContentRecordRead, ArrayFormsReadLikeObjects) {
  EXPECT_EQ(json::read<ContentM>(nlohmann::json::array({"raster", surface()})).value(),
            json::read<ContentM>(raster()).value());
  const auto seven = json::read<ContentM>(text_array(7));
  ASSERT_TRUE(seven) << seven.error();
  EXPECT_EQ(*seven, json::read<ContentM>(text()).value());
  EXPECT_EQ(json::read<ContentM>(text_array(13)).value(), *seven);
  // The tag read last in the object, or by position in the buffered form.
  nlohmann::json last = text();
  last.erase("kind");
  std::string moved = last.dump();
  moved.insert(moved.size() - 1, R"(,"kind":"text")");
  EXPECT_EQ(json::read_text<ContentM>(moved).value(), *seven);
  EXPECT_EQ(json::read<ContentM>(with(text(), "kind", 4), ReadMode::Buffered).value(), *seven);
}

TEST(ContentRecordRead, DefaultsOfEachKind) {
  const auto shape = json::read<ContentM>(R"({"kind": "shape"})"_json);
  ASSERT_TRUE(shape) << shape.error();
  const auto& s = std::get<ContentM::Shape>(shape->value);
  EXPECT_FALSE(s.fill);
  EXPECT_FALSE(s.cache);
  EXPECT_FALSE(s.psd_raw);
  EXPECT_TRUE(s.path.subpaths.empty());
  EXPECT_EQ(s.path.fill_rule, marblewick_doc::vector::FillRule::NonZero);
  EXPECT_FALSE(s.path.inverted);
  EXPECT_FALSE(s.stroke);
  EXPECT_FALSE(s.live);
  EXPECT_EQ(s.density, 1.0f);
  EXPECT_EQ(s.feather, 0.0f);

  const auto read_text = json::read<ContentM>(text());
  ASSERT_TRUE(read_text) << read_text.error();
  const auto& t = std::get<ContentM::Text>(read_text->value);
  EXPECT_EQ(t.size_pt, 12.0f);
  EXPECT_FALSE(t.cache);
  EXPECT_FALSE(t.psd_raw);
  EXPECT_TRUE(t.runs.empty());
  EXPECT_TRUE(t.paragraphs.empty());
  EXPECT_TRUE(std::holds_alternative<marblewick_doc::text::PointText>(t.shape));
  EXPECT_EQ(t.orientation, marblewick_doc::text::Orientation::Horizontal);
  EXPECT_EQ(t.antialias, marblewick_doc::text::AntiAlias::Smooth);
  EXPECT_FALSE(t.warp);

  const auto read_smart = json::read<ContentM>(smart());
  ASSERT_TRUE(read_smart) << read_smart.error();
  const auto& m = std::get<ContentM::Smart>(read_smart->value);
  EXPECT_TRUE(m.filters_enabled);
  EXPECT_FALSE(m.contents_id);
  EXPECT_FALSE(m.perspective);
  EXPECT_FALSE(m.filter_mask);
  EXPECT_EQ(std::get<SmartSourceM::Linked>(m.source.value).path, "/a.png");
  // The source is always read in the buffered form: a position names it.
  const auto by_position = json::read<ContentM>(
      with(smart(), "source", R"({"kind": 1, "path": "/a.png"})"_json));
  ASSERT_TRUE(by_position) << by_position.error();
  EXPECT_EQ(*by_position, *read_smart);

  // Keys of other kinds are skipped unlooked-at.
  EXPECT_EQ(json::read<ContentM>(with(text(), "surface", "not a surface")).value(), *read_text);
  const auto group = json::read<ContentM>(R"({"kind": "group", "children": [], "expanded": true})"_json);
  ASSERT_TRUE(group) << group.error();
  EXPECT_TRUE(std::get<ContentM::Group>(group->value).children.empty());
  EXPECT_FALSE(std::get<ContentM::Group>(group->value).artboard);
}

// A layer record in the array form keeps its group's children inside, so
// they are read from the buffered form: over-long children are counted, and
// their content tags may be positions.
TEST(ContentRecordRead, GroupChildrenInsideAnArrayFormLayer) {
  const nlohmann::json child = {
      {"id", 2},
      {"name", "c"},
      {"visible", true},
      {"locks", R"({"transparency": false, "pixels": false, "position": false,
                    "artboard": false, "all": false})"_json},
      {"blend", "Normal"},
      {"opacity", 1},
      {"fill_opacity", 1},
      {"clipped", false},
      {"effects", R"({"enabled": true, "items": []})"_json},
      {"label", "Red"},
      {"content", {{"kind", 0}, {"surface", surface()}}},
      {"psd_blocks", nlohmann::json::array()}};
  const nlohmann::json group = {{"kind", "group"}, {"children", {child}}, {"expanded", false}};
  nlohmann::json layer = {1,       "g",     true,  child["locks"], "Normal", 1,   1,       false,
                          nullptr, nullptr, child["effects"], "None", group,   nlohmann::json::array(),
                          nullptr, nullptr};
  const auto read = json::read<LayerM>(layer);
  ASSERT_TRUE(read) << read.error();
  const auto& children = std::get<ContentM::Group>(read->content.value).children;
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].label, marblewick_doc::LabelColor::Red);
  EXPECT_TRUE(std::holds_alternative<ContentM::Raster>(children[0].content.value));

  // A child in the array form with 23 elements.
  nlohmann::json long_child = {2,      "c",     true,  child["locks"], "Normal", 1, 1, false,
                               nullptr, nullptr, child["effects"], "None", child["content"],
                               nlohmann::json::array(), nullptr, nullptr, nullptr, 0,
                               R"({"ranges": []})"_json, nlohmann::json::object(), nullptr,
                               nullptr, nullptr};
  layer[12]["children"] = {long_child};
  EXPECT_EQ(json::read<LayerM>(layer).error(),
            "invalid length 23, expected 22 elements in sequence");
  // The same child in the value tree's form names its content by name only.
  EXPECT_EQ(json::read<LayerM>(child).error(),
            "invalid type: integer `0`, expected variant identifier");
}

}  // namespace
}  // namespace marblewick_format::manifest
