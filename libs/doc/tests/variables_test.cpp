// Variables and data sets: the tagged kind, the flat data value, defaults of
// missing keys and the exact read errors.

#include "libs/doc/variables.hpp"

#include "libs/base/json/entry.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace marblewick_doc::variables {
namespace {

namespace json = marblewick_base::json;

using marblewick_testing::json::compact;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;
using marblewick_testing::json::read;

Variables sample() {
  Variables v;
  v.defs = {{"title", LayerId{42}, TextReplacement{}},
            {"shown", LayerId{7}, Visibility{}},
            {"photo", LayerId{9}, PixelReplacement{PixelMethod::Conform, PixelAlign::BottomRight, true}}};
  v.data_sets = {{"Set 1",
                  {{"title", TextValue{"Hello \"you\""}},
                   {"shown", VisibilityValue{true}},
                   {"photo", PixelsValue{"/images/a.png"}}}},
                 {"Set 2", {{"nowhere", VisibilityValue{false}}}},
                 {"Empty", {}}};
  v.active = 1;
  return v;
}

TEST(VariablesKinds, PlacementFractionsFollowTheAlignment) {
  const std::array<std::array<double, 2>, 9> expected{{{0.0, 0.0},
                                                       {0.5, 0.0},
                                                       {1.0, 0.0},
                                                       {0.0, 0.5},
                                                       {0.5, 0.5},
                                                       {1.0, 0.5},
                                                       {0.0, 1.0},
                                                       {0.5, 1.0},
                                                       {1.0, 1.0}}};
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(placement(static_cast<PixelAlign>(i)), expected[i]) << i;
}

TEST(VariablesJson, GoldenTexts) {
  EXPECT_EQ(compact(Variables{}), R"({"defs":[],"data_sets":[],"active":null})");
  EXPECT_EQ(compact(VarKind{Visibility{}}), R"({"type":"visibility"})");
  EXPECT_EQ(compact(VarKind{PixelReplacement{}}),
            R"({"type":"pixelReplacement","method":"fit","align":"center","clip":false})");
  EXPECT_EQ(compact(DataValue{"title", TextValue{"Hello"}}),
            R"({"variable":"title","kind":"text","value":"Hello"})");
  EXPECT_EQ(json::to_value(DataValue{"title", TextValue{"Hello"}}).dump(),
            R"({"kind":"text","value":"Hello","variable":"title"})");
  EXPECT_EQ(compact(sample()),
            R"({"defs":[{"name":"title","layer":42,"kind":{"type":"textReplacement"}},)"
            R"({"name":"shown","layer":7,"kind":{"type":"visibility"}},)"
            R"({"name":"photo","layer":9,"kind":{"type":"pixelReplacement","method":"conform",)"
            R"("align":"bottomRight","clip":true}}],"data_sets":[{"name":"Set 1","values":[)"
            R"({"variable":"title","kind":"text","value":"Hello \"you\""},)"
            R"({"variable":"shown","kind":"visibility","value":true},)"
            R"({"variable":"photo","kind":"pixels","value":"/images/a.png"}]},)"
            R"({"name":"Set 2","values":[{"variable":"nowhere","kind":"visibility","value":false}]},)"
            R"({"name":"Empty","values":[]}],"active":1})");
  EXPECT_EQ(json::to_value(sample()).dump(),
            R"({"active":1,"data_sets":[{"name":"Set 1","values":[)"
            R"({"kind":"text","value":"Hello \"you\"","variable":"title"},)"
            R"({"kind":"visibility","value":true,"variable":"shown"},)"
            R"({"kind":"pixels","value":"/images/a.png","variable":"photo"}]},)"
            R"({"name":"Set 2","values":[{"kind":"visibility","value":false,"variable":"nowhere"}]},)"
            R"({"name":"Empty","values":[]}],"defs":[{"kind":{"type":"textReplacement"},"layer":42,)"
            R"("name":"title"},{"kind":{"type":"visibility"},"layer":7,"name":"shown"},)"
            R"({"kind":{"align":"bottomRight","clip":true,"method":"conform","type":"pixelReplacement"},)"
            R"("layer":9,"name":"photo"}]})");
  EXPECT_EQ(json::to_text(DataSet{"S", {{"v", VisibilityValue{true}}}}, json::Layout::Pretty),
            R"({
  "name": "S",
  "values": [
    {
      "variable": "v",
      "kind": "visibility",
      "value": true
    }
  ]
})");
}

TEST(VariablesJson, MissingKeysAndKeyOrder) {
  EXPECT_EQ(read<Variables>("{}").value(), Variables{});
  EXPECT_EQ(compact(read<Variables>("{}").value()), R"({"defs":[],"data_sets":[],"active":null})");
  EXPECT_EQ(read<Variables>("[]").value(), Variables{});
  EXPECT_EQ(read<Variables>(R"({"active":null,"unknown":1})").value(), Variables{});
  EXPECT_EQ(read<VarKind>(R"({"type":"pixelReplacement"})").value(),
            (VarKind{PixelReplacement{PixelMethod::Fit, PixelAlign::Center, false}}));
  EXPECT_EQ(read<VarKind>(R"({"clip":true,"align":"topLeft","type":"pixelReplacement"})").value(),
            (VarKind{PixelReplacement{PixelMethod::Fit, PixelAlign::TopLeft, true}}));
  EXPECT_EQ(read<VarKind>(R"({"type":"visibility","method":"ignored"})").value(), VarKind{Visibility{}});
  EXPECT_EQ(read<DataSet>(R"({"name":"only"})").value(), (DataSet{"only", {}}));
  EXPECT_EQ(read<DataSet>(R"(["only"])").value(), (DataSet{"only", {}}));
  // The key order of a data value is free.
  EXPECT_EQ(read<DataValue>(R"({"value":"Hi","kind":"text","variable":"title"})").value(),
            (DataValue{"title", TextValue{"Hi"}}));
  EXPECT_EQ(read<DataValue>(R"({"variable":"p","kind":"pixels","value":"a.png","note":1})").value(),
            (DataValue{"p", PixelsValue{"a.png"}}));
  // A repeated key keeps its later value.
  EXPECT_EQ(read<DataValue>(R"({"variable":"a","kind":"text","value":true,"kind":"visibility"})").value(),
            (DataValue{"a", VisibilityValue{true}}));
  EXPECT_EQ(read<Variables>(R"([[{"name":"t","layer":1,"kind":{"type":"textReplacement"}}],)"
                            R"([["S",[{"variable":"t","kind":"text","value":"x"}]]],0])")
                .value(),
            (Variables{{{"t", LayerId{1}, TextReplacement{}}}, {{"S", {{"t", TextValue{"x"}}}}}, 0}));
  EXPECT_EQ(read<VariableDef>(R"(["t", 3, ["pixelReplacement", "asIs"]])").value(),
            (VariableDef{"t", LayerId{3}, PixelReplacement{PixelMethod::AsIs, PixelAlign::Center, false}}));
}

TEST(VariablesJson, VarKindAndDefinitionErrors) {
  const ErrorCase kinds[] = {
      {R"({})", "missing field `type`"},
      {R"({"method":"fit"})", "missing field `type`"},
      {R"("visibility")", "invalid type: string \"visibility\", expected internally tagged enum VarKind"},
      {R"(5)", "invalid type: integer `5`, expected internally tagged enum VarKind"},
      {R"(true)", "invalid type: boolean `true`, expected internally tagged enum VarKind"},
      {R"({"type":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"type":"hidden"})",
       "unknown variant `hidden`, expected one of `visibility`, `textReplacement`, `pixelReplacement`"},
      {R"({"type":"pixelReplacement","method":"stretch"})",
       "unknown variant `stretch`, expected one of `fit`, `fill`, `asIs`, `conform`"},
      {R"({"type":"pixelReplacement","align":"middle"})",
       "unknown variant `middle`, expected one of `topLeft`, `topCenter`, `topRight`, `centerLeft`, "
       "`center`, `centerRight`, `bottomLeft`, `bottomCenter`, `bottomRight`"},
      {R"({"type":"pixelReplacement","clip":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"(["pixelReplacement","fit","center",false,1])", "invalid length 4, expected fewer elements in array"},
  };
  expect_errors<VarKind>(kinds);

  const ErrorCase defs[] = {
      {R"({"name":"t","layer":1})", "missing field `kind`"},
      {R"({"layer":1,"kind":{"type":"visibility"}})", "missing field `name`"},
      {R"({"name":"t","kind":{"type":"visibility"}})", "missing field `layer`"},
      {R"({"name":"t","layer":-1,"kind":{"type":"visibility"}})", "invalid value: integer `-1`, expected u64"},
      {R"({"name":"t","layer":"1","kind":{"type":"visibility"}})", "invalid type: string \"1\", expected u64"},
      {R"({"name":"t","layer":1,"kind":"visibility"})",
       "invalid type: string \"visibility\", expected internally tagged enum VarKind"},
      {R"(["t",1])", "invalid length 2, expected struct VariableDef with 3 elements"},
      {R"(["t",1,{"type":"visibility"},4])", "invalid length 4, expected fewer elements in array"},
      {R"("t")", "invalid type: string \"t\", expected struct VariableDef"},
  };
  expect_errors<VariableDef>(defs);
  EXPECT_EQ(read<PixelMethod>(R"("Fit")").error(),
            "unknown variant `Fit`, expected one of `fit`, `fill`, `asIs`, `conform`");
  EXPECT_EQ(read<PixelAlign>(R"("centerCenter")").error(),
            "unknown variant `centerCenter`, expected one of `topLeft`, `topCenter`, `topRight`, "
            "`centerLeft`, `center`, `centerRight`, `bottomLeft`, `bottomCenter`, `bottomRight`");
  EXPECT_EQ(read<PixelAlign>(R"("bottomCenter")").value(), PixelAlign::BottomCenter);
}

TEST(VariablesJson, DataValueErrors) {
  const ErrorCase cases[] = {
      {R"({"variable":"x","kind":"pixels"})", "missing field `value`"},
      {R"({"kind":"text","value":"t"})", "missing field `variable`"},
      {R"({"variable":"x","value":"t"})", "missing field `kind`"},
      {R"({})", "missing field `variable`"},
      {R"({"value":"t"})", "missing field `variable`"},
      {R"({"variable":"x","kind":"colour","value":"t"})",
       "unknown variant `colour`, expected one of `visibility`, `text`, `pixels`"},
      {R"({"variable":"x","kind":"Text","value":"t"})",
       "unknown variant `Text`, expected one of `visibility`, `text`, `pixels`"},
      {R"({"variable":"x","kind":5,"value":"t"})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"variable":"x","kind":"visibility","value":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"variable":"x","kind":"text","value":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"variable":"x","kind":"pixels","value":null})", "invalid type: null, expected a string"},
      {R"({"variable":5,"kind":"text","value":"t"})", "invalid type: integer `5`, expected a string"},
      // Keys are taken in byte order: "kind", "value", "variable".
      {R"({"variable":5,"kind":"bogus"})", "unknown variant `bogus`, expected one of `visibility`, `text`, `pixels`"},
      {R"({"variable":5,"kind":"text","value":1})", "invalid type: integer `1`, expected a string"},
      {R"({"variable":5,"value":1})", "invalid type: integer `5`, expected a string"},
      {R"(["x","text","t"])", "invalid type: sequence, expected struct DataValue"},
      {R"("x")", "invalid type: string \"x\", expected struct DataValue"},
  };
  expect_errors<DataValue>(cases);
}

TEST(VariablesJson, DataSetAndVariablesErrors) {
  const ErrorCase sets[] = {
      {R"({})", "missing field `name`"},
      {R"({"values":[]})", "missing field `name`"},
      {R"({"values":[{"variable":"x"}]})", "missing field `kind`"},  // "values" is read before the end
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":"a","values":{}})", "invalid type: map, expected a sequence"},
      {R"([])", "invalid length 0, expected struct DataSet with 2 elements"},
      {R"(["a",[],1])", "invalid length 3, expected fewer elements in array"},
      {R"([5,[],1])", "invalid type: integer `5`, expected a string"},
      {R"(5)", "invalid type: integer `5`, expected struct DataSet"},
  };
  expect_errors<DataSet>(sets);

  const ErrorCase variables[] = {
      {R"("x")", "invalid type: string \"x\", expected struct Variables"},
      {R"({"active":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"active":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"defs":{}})", "invalid type: map, expected a sequence"},
      {R"({"data_sets":[5]})", "invalid type: integer `5`, expected struct DataSet"},
      // "data_sets" comes before "defs" in byte order.
      {R"({"defs":[5],"data_sets":[{}]})", "missing field `name`"},
      {R"({"defs":[5],"data_sets":[]})", "invalid type: integer `5`, expected struct VariableDef"},
      {R"([[],[],null,4])", "invalid length 4, expected fewer elements in array"},
      {R"([[],[{"name":5}]])", "invalid type: integer `5`, expected a string"},
  };
  expect_errors<Variables>(variables);
}

TEST(VariablesJson, RoundTripsThroughBothWriters) {
  const Variables v = sample();
  for (const std::string& text : {compact(v), json::to_text(v, json::Layout::Pretty), json::to_value(v).dump()}) {
    const auto back = read<Variables>(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_EQ(*back, v) << text;
  }
  // A value naming no definition, or of another kind than its definition,
  // is kept as it is.
  const auto loose = read<DataSet>(R"({"name":"S","values":[{"variable":"title","kind":"pixels","value":""}]})");
  ASSERT_TRUE(loose) << loose.error();
  EXPECT_EQ(compact(*loose), R"({"name":"S","values":[{"variable":"title","kind":"pixels","value":""}]})");
}

TEST(VariablesJson, NumberWalkNamesKeyPaths) {
  std::vector<std::string> paths;
  json::walk_numbers(sample(), [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
    paths.emplace_back(path);
    return std::nullopt;
  });
  EXPECT_EQ(paths, (std::vector<std::string>{"defs[0].layer", "defs[1].layer", "defs[2].layer", "active"}));
  EXPECT_EQ(json::walk_numbers(sample(),
                         [](std::string_view path, const json::Number&) -> std::optional<std::string> {
                           if (path == "defs[1].layer") return "stop";
                           return std::nullopt;
                         }),
            "stop");
}


TEST(VariablesJson, RandomRecordsRoundTrip) {
  std::mt19937_64 rng(5);
  const auto text = [&] {
    static const std::string_view parts[] = {"", "name", "ü", "\"", "\\", "\t", "😀", "{}"};
    std::string s;
    for (auto n = rng() % 3; n > 0; --n) s += parts[rng() % std::size(parts)];
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    Variables v;
    for (auto n = rng() % 4; n > 0; --n) {
      VarKind kind;
      switch (rng() % 3) {
        case 0: kind = Visibility{}; break;
        case 1: kind = TextReplacement{}; break;
        default:
          kind = PixelReplacement{static_cast<PixelMethod>(rng() % 4), static_cast<PixelAlign>(rng() % 9),
                                  rng() % 2 == 0};
      }
      v.defs.push_back({text(), LayerId{rng()}, kind});
    }
    for (auto n = rng() % 3; n > 0; --n) {
      DataSet set{text(), {}};
      for (auto k = rng() % 4; k > 0; --k) {
        Value value;
        switch (rng() % 3) {
          case 0: value = VisibilityValue{rng() % 2 == 0}; break;
          case 1: value = TextValue{text()}; break;
          default: value = PixelsValue{text()};
        }
        set.values.push_back({text(), value});
      }
      v.data_sets.push_back(std::move(set));
    }
    if (rng() % 2) v.active = rng();
    for (const std::string& t : {compact(v), json::to_value(v).dump()}) {
      ASSERT_EQ(read<Variables>(t).value(), v) << t;
    }
  }
}

}  // namespace
}  // namespace marblewick_doc::variables
