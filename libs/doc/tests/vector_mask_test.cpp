// Vector masks, clipping paths and saved paths: their JSON forms and errors,
// null for an absent record inside its holder, and equality of saved paths
// with shared PSD bytes.

#include "libs/base/json/read.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/tests/vector_samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_doc::vector::testing {
namespace {

using marblewick_testing::json::ErrorCase;

// The text of an empty path, spliced into the literals below.
#define MW_EMPTY_PATH R"({"subpaths":[],"fill_rule":"NonZero","inverted":false})"

VectorMask sample_mask() { return {sample_path(), true, false, 0.5f, 2.5f}; }

TEST(VectorMaskJson, GoldenText) {
  const VectorMask mask{Path{}, false, true, 0.1f, 1000.0f};
  EXPECT_EQ(compact(mask), R"({"path":)" MW_EMPTY_PATH
                           R"(,"enabled":false,"linked":true,"density":0.1,"feather":1000.0})");
  EXPECT_EQ(json::to_value(mask).dump(),
            R"({"density":0.10000000149011612,"enabled":false,"feather":1000.0,"linked":true,)"
            R"("path":{"fill_rule":"NonZero","inverted":false,"subpaths":[]}})");
}

TEST(VectorMaskJson, Reads) {
  const std::string path = MW_EMPTY_PATH;
  const VectorMask expected{Path{}, true, false, 0.75f, 3.0f};
  const std::string inputs[] = {
      R"({"path": )" + path + R"(, "enabled": true, "linked": false, "density": 0.75, "feather": 3})",
      // Any key order; an unknown key such as "invert" is ignored.
      R"({"feather": 3, "invert": true, "density": 0.75, "linked": false, "enabled": true, "path": )" +
          path + "}",
      "[" + path + ", true, false, 0.75, 3]",
      R"([[[]], true, false, 0.75, 3.0])",
  };
  for (const std::string& input : inputs) {
    EXPECT_EQ(read<VectorMask>(input), expected) << input;
  }
}

TEST(VectorMaskJson, ReadErrors) {
  const ErrorCase cases[] = {
      {"{}", "missing field `path`"},
      {R"({"enabled": true, "linked": true, "density": 1, "feather": 0})", "missing field `path`"},
      {R"({"path": )" MW_EMPTY_PATH R"(, "linked": true, "density": 1, "feather": 0})",
       "missing field `enabled`"},
      {R"({"path": )" MW_EMPTY_PATH R"(, "enabled": true, "density": 1, "feather": 0})",
       "missing field `linked`"},
      {R"({"path": )" MW_EMPTY_PATH R"(, "enabled": true, "linked": true, "feather": 0})",
       "missing field `density`"},
      {R"({"path": )" MW_EMPTY_PATH R"(, "enabled": true, "linked": true, "density": 1})",
       "missing field `feather`"},
      {R"({"path": )" MW_EMPTY_PATH R"(, "enabled": true})", "missing field `linked`"},
      {"[" MW_EMPTY_PATH ", true]", "invalid length 2, expected struct VectorMask with 5 elements"},
      {"[]", "invalid length 0, expected struct VectorMask with 5 elements"},
      {"[" MW_EMPTY_PATH ", true, true, 1, 0, 0]",
       "invalid length 6, expected fewer elements in array"},
      {R"("mask")", R"(invalid type: string "mask", expected struct VectorMask)"},
      {"false", "invalid type: boolean `false`, expected struct VectorMask"},
      {R"({"path": {}, "enabled": true, "linked": true, "density": 1, "feather": 0})",
       "missing field `subpaths`"},
      {R"({"path": null, "enabled": true, "linked": true, "density": 1, "feather": 0})",
       "invalid type: null, expected struct Path"},
      {R"({"path": )" MW_EMPTY_PATH R"(, "enabled": true, "linked": true, "density": "1", "feather": 0})",
       R"(invalid type: string "1", expected f32)"},
      {R"({"path": )" MW_EMPTY_PATH R"(, "enabled": 1, "linked": true, "density": 1, "feather": 0})",
       "invalid type: integer `1`, expected a boolean"},
  };
  marblewick_testing::json::expect_errors<VectorMask>(cases);
}

TEST(VectorMaskJson, NumbersBeyondTheFloatRangeReadAsInfinities) {
  const auto mask = read<VectorMask>(R"({"path": {"subpaths": []}, "enabled": true, "linked": true,
                                         "density": 1e39, "feather": -1e300})");
  ASSERT_TRUE(mask.has_value()) << mask.error();
  EXPECT_EQ(mask->density, std::numeric_limits<float>::infinity());
  EXPECT_EQ(mask->feather, -std::numeric_limits<float>::infinity());
  // The finite check then names the first of them.
  const auto bad = json::walk_numbers(*mask, [](std::string_view p, const Number& n) -> std::optional<std::string> {
    if (std::isfinite(std::get<float>(n))) return std::nullopt;
    return std::string(p);
  });
  EXPECT_EQ(bad, "density");
}

TEST(VectorMaskJson, NumberWalkPrefixesThePathKey) {
  VectorMask mask{Path{{Subpath{{corner(1, 2)}, true, PathOp::Combine}}, FillRule::NonZero, false},
                  true, true, 1.0f, 0.0f};
  std::vector<std::string> paths;
  json::walk_numbers(mask, [&](std::string_view p, const Number&) -> std::optional<std::string> {
    paths.emplace_back(p);
    return std::nullopt;
  });
  const std::vector<std::string> expected{
      "path.subpaths[0].knots[0].anchor.x",   "path.subpaths[0].knots[0].anchor.y",
      "path.subpaths[0].knots[0].in_ctrl.x",  "path.subpaths[0].knots[0].in_ctrl.y",
      "path.subpaths[0].knots[0].out_ctrl.x", "path.subpaths[0].knots[0].out_ctrl.y",
      "density",                              "feather",
  };
  EXPECT_EQ(paths, expected);
}

TEST(VectorMaskJson, RoundTrips) { marblewick_testing::json::expect_round_trips(sample_mask()); }

TEST(VectorMaskRecord, EqualityComparesEveryField) {
  const VectorMask base = sample_mask();
  VectorMask other = base;
  EXPECT_EQ(other, base);
  other.linked = true;
  EXPECT_NE(other, base);
  other = base;
  other.density = std::nextafter(0.5f, 1.0f);
  EXPECT_NE(other, base);
  other = base;
  other.path.subpaths.pop_back();
  EXPECT_NE(other, base);
  other = base;
  other.feather = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(other, other);
}

TEST(ClippingPathJson, FormsAndErrors) {
  const ClippingPath clip{"Outline \"A\"", 0.0f};
  EXPECT_EQ(compact(clip), R"({"name":"Outline \"A\"","flatness":0.0})");
  EXPECT_EQ(json::to_value(ClippingPath{"P", 0.2f}).dump(),
            R"({"flatness":0.20000000298023224,"name":"P"})");
  EXPECT_EQ(read<ClippingPath>(R"({"flatness": 2, "name": "Path 1", "extra": null})"),
            (ClippingPath{"Path 1", 2.0f}));
  EXPECT_EQ(read<ClippingPath>(R"(["Path 1", 0.5])"), (ClippingPath{"Path 1", 0.5f}));
  EXPECT_EQ(read<ClippingPath>(compact(clip)), clip);

  const ErrorCase cases[] = {
      {"{}", "missing field `name`"},
      {R"({"name": "Path 1"})", "missing field `flatness`"},
      {R"({"flatness": 1})", "missing field `name`"},
      {R"(["Path 1"])", "invalid length 1, expected struct ClippingPath with 2 elements"},
      {R"(["Path 1", 1, 2])", "invalid length 3, expected fewer elements in array"},
      {R"({"name": 7, "flatness": 1})", "invalid type: integer `7`, expected a string"},
      {"null", "invalid type: null, expected struct ClippingPath"},
      {R"("Path 1")", R"(invalid type: string "Path 1", expected struct ClippingPath)"},
  };
  marblewick_testing::json::expect_errors<ClippingPath>(cases);
}

// The holders of these records (layer, document) are written by the native
// manifest; it nests them as optional fields, as this stand-in does.
struct Holder {
  std::optional<VectorMask> vector_mask;
  std::optional<Path> work_path;
  std::optional<ClippingPath> clipping_path;

  friend bool operator==(const Holder&, const Holder&) = default;

  static constexpr std::string_view json_name = "Holder";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::optional("vector_mask", &Holder::vector_mask),
        json::optional("work_path", &Holder::work_path),
        json::optional("clipping_path", &Holder::clipping_path),
    };
  }
};

TEST(VectorHolders, AbsentRecordsAreWrittenAsNullAndReadBackAsNone) {
  const Holder none{};
  const std::string text = json::to_text(none, Layout::Compact);
  EXPECT_EQ(text, R"({"vector_mask":null,"work_path":null,"clipping_path":null})");
  EXPECT_EQ(json::read_text<Holder>(text), none);

  const Holder some{sample_mask(), sample_path(), ClippingPath{"Path 1", 1.5f}};
  EXPECT_EQ(json::read_text<Holder>(json::to_text(some, Layout::Compact)), some);
}

TEST(VectorNamedPath, PsdBytesAreSharedByCopiesAndComparedByContent) {
  const SharedBytes bytes = std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>{0, 6, 0, 0, 1, 2});
  const NamedPath imported{"Path 1", sample_path(), bytes};

  const NamedPath copy = imported;
  EXPECT_EQ(copy.psd_raw.get(), imported.psd_raw.get()) << "a copy shares the bytes";
  EXPECT_EQ(copy, imported);

  NamedPath same_content = imported;
  same_content.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(*bytes);
  EXPECT_EQ(same_content, imported);

  NamedPath other_bytes = imported;
  other_bytes.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 6});
  EXPECT_NE(other_bytes, imported);

  NamedPath made_here = imported;
  made_here.psd_raw = nullptr;
  EXPECT_NE(made_here, imported);
  EXPECT_NE(imported, made_here);
  EXPECT_EQ(made_here, (NamedPath{"Path 1", sample_path(), nullptr}));

  NamedPath renamed = imported;
  renamed.name = "Path 2";
  EXPECT_NE(renamed, imported);
  NamedPath edited = imported;
  edited.path = edited.path.transform(Affine{{1, 0, 0, 1, 1, 0}});
  EXPECT_NE(edited, imported);
}

}  // namespace
}  // namespace marblewick_doc::vector::testing
