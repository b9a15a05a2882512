// Advanced blending: knockout names and the lower camel case JSON form.

#include "libs/doc/advanced.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "libs/base/json/entry.hpp"
#include "libs/testing/json/json_checks.hpp"

namespace marblewick_doc::advanced {
namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

TEST(AdvancedKnockout, FromNameFoldsAsciiCaseOnly) {
  struct Case {
    std::string_view text;
    std::optional<Knockout> expected;
  };
  const Case cases[] = {
      {"none", Knockout::None},
      {"Shallow", Knockout::Shallow},
      {"DEEP", Knockout::Deep},
      {"nOnE", Knockout::None},
      {"", std::nullopt},
      {"deep ", std::nullopt},
      {"shallo", std::nullopt},
      {"deeper", std::nullopt},
      {"sh\xC3\x81llow", std::nullopt},  // a non-ASCII capital does not fold
      {"medium", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(knockout_from_name(c.text), c.expected) << c.text;
  }
}

TEST(AdvancedKnockout, JsonNamesAreExact) {
  EXPECT_EQ(compact(Knockout::Shallow), R"("shallow")");
  EXPECT_EQ(read<Knockout>(R"("deep")"), Knockout::Deep);
  EXPECT_EQ(read<Knockout>(R"({"none":null})"), Knockout::None);
  EXPECT_EQ(read<Knockout>(R"("Deep")"),
            std::unexpected("unknown variant `Deep`, expected one of `none`, `shallow`, `deep`"));
  EXPECT_EQ(read<Knockout>(R"("")"),
            std::unexpected("unknown variant ``, expected one of `none`, `shallow`, `deep`"));
}

TEST(AdvancedBlendingJson, GoldenTexts) {
  EXPECT_EQ(
      compact(AdvancedBlending{}),
      R"({"knockout":"none","blendInterior":false,"blendClipped":true,"transparencyShapes":true,)"
      R"("layerMaskHidesEffects":false,"vectorMaskHidesEffects":false})");
  const AdvancedBlending set{Knockout::Deep, true, false, false, true, true};
  EXPECT_EQ(pretty(set),
            "{\n"
            "  \"knockout\": \"deep\",\n"
            "  \"blendInterior\": true,\n"
            "  \"blendClipped\": false,\n"
            "  \"transparencyShapes\": false,\n"
            "  \"layerMaskHidesEffects\": true,\n"
            "  \"vectorMaskHidesEffects\": true\n"
            "}");
  // The value tree holds its keys in byte order.
  EXPECT_EQ(
      json::to_value(set).dump(),
      R"({"blendClipped":false,"blendInterior":true,"knockout":"deep","layerMaskHidesEffects":true,)"
      R"("transparencyShapes":false,"vectorMaskHidesEffects":true})");
}

TEST(AdvancedBlendingJson, Reads) {
  AdvancedBlending shallow;
  shallow.knockout = Knockout::Shallow;
  AdvancedBlending all_off{Knockout::None, false, false, false, false, false};
  AdvancedBlending leading{Knockout::Deep, true, true, true, false, false};
  struct Case {
    std::string text;
    std::expected<AdvancedBlending, std::string> expected;
  };
  const Case cases[] = {
      // Every key is optional, and the two switches that default on stay on.
      {"{}", AdvancedBlending{Knockout::None, false, true, true, false, false}},
      {R"({"knockout":"shallow","unknown":[1,2]})", shallow},
      {R"({"blendClipped":false,"transparencyShapes":false})", all_off},
      {R"({"vectorMaskHidesEffects":false,"knockout":{"shallow":null}})", shallow},
      // The array form: field values in order, trailing ones left off.
      {"[]", AdvancedBlending{}},
      {R"(["deep",true])", leading},
      {R"(["none",false,false,false,false,false,1])",
       std::unexpected("invalid length 7, expected fewer elements in array")},
      {R"({"knockout":"Deep"})",
       std::unexpected("unknown variant `Deep`, expected one of `none`, `shallow`, `deep`")},
      {R"({"knockout":1})", std::unexpected("invalid type: integer `1`, expected string or map")},
      {R"({"knockout":null})", std::unexpected("invalid type: null, expected string or map")},
      {R"({"blendClipped":"yes"})",
       std::unexpected(R"(invalid type: string "yes", expected a boolean)")},
      {R"({"layerMaskHidesEffects":1})",
       std::unexpected("invalid type: integer `1`, expected a boolean")},
      // Keys are read in byte order, so blendInterior's error comes first.
      {R"({"transparencyShapes":1,"blendInterior":0})",
       std::unexpected("invalid type: integer `0`, expected a boolean")},
      {"true", std::unexpected("invalid type: boolean `true`, expected struct AdvancedBlending")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read<AdvancedBlending>(c.text), c.expected) << c.text;
  }
}

TEST(AdvancedBlendingJson, SnakeCaseKeysAreIgnored) {
  EXPECT_EQ(read<AdvancedBlending>(R"({"blend_clipped":false,"layer_mask_hides_effects":true})"),
            AdvancedBlending{});
}

TEST(AdvancedBlendingJson, EveryRecordRoundTripsThroughBothWriters) {
  for (int k = 0; k < 3; ++k) {
    for (int bits = 0; bits < 32; ++bits) {
      const AdvancedBlending a{static_cast<Knockout>(k), (bits & 1) != 0, (bits & 2) != 0,
                               (bits & 4) != 0,          (bits & 8) != 0, (bits & 16) != 0};
      expect_round_trips(a);
    }
  }
}

}  // namespace
}  // namespace marblewick_doc::advanced
