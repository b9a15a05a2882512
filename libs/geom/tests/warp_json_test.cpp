#include "libs/geom/warp.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace marblewick_geom::warp {
namespace {

using marblewick_testing::json::compact;

// Text is read as warps are, a repeated key refused.
std::expected<Warp, std::string> read(std::string_view text) {
  return marblewick_base::json::read_text_refusing_duplicates<Warp>(text);
}

std::string error_of(std::string_view text) {
  return marblewick_testing::json::error_of_refusing_duplicates<Warp>(text);
}

TEST(GeomWarpJson, WritesAllSevenKeysInOrder) {
  const Warp w{WarpStyle::ArcLower, 50, 0, -10.5, true, {0, 0, 100, 50.25}, std::nullopt};
  EXPECT_EQ(compact(w),
            R"({"style":"arcLower","bend":50.0,"hDistort":0.0,"vDistort":-10.5,"vertical":true,)"
            R"("bounds":[0.0,0.0,100.0,50.25],"mesh":null})");

  const Warp custom{WarpStyle::Custom,
                    0,
                    0,
                    0,
                    false,
                    {0, 0, 1, 1},
                    BezierMesh{{0, 1}, {0, 1}, std::vector<MeshPoint>(16, MeshPoint{1, 2})}};
  const std::string text = compact(custom);
  EXPECT_TRUE(text.starts_with(R"({"style":"custom","bend":0.0,)")) << text;
  EXPECT_NE(text.find(R"("mesh":{"us":[0.0,1.0],"vs":[0.0,1.0],"points":[[1.0,2.0],)"),
            std::string::npos)
      << text;
}

TEST(GeomWarpJson, NonFiniteNumbersAreWrittenAsNull) {
  const Warp w{WarpStyle::Flag, std::numeric_limits<double>::quiet_NaN(),           0,           0,
               false,           {0, 0, std::numeric_limits<double>::infinity(), 1}, std::nullopt};
  EXPECT_EQ(compact(w),
            R"({"style":"flag","bend":null,"hDistort":0.0,"vDistort":0.0,"vertical":false,)"
            R"("bounds":[0.0,0.0,null,1.0],"mesh":null})");
}

TEST(GeomWarpJson, RoundTrips) {
  Warp w{WarpStyle::Custom, -0.1, 1e-7, 250, true, {-3.5, 1e300, 7, 1e301}, std::nullopt};
  w.mesh = BezierMesh::identity({0, 0, 10, 10}, 3, 2);
  w.mesh->points[5] = {1.0 / 3.0, -0.0};
  EXPECT_EQ(read(compact(w)), w);
  w.mesh.reset();
  w.style = WarpStyle::Twist;
  EXPECT_EQ(read(compact(w)), w);
}

TEST(GeomWarpJson, ReadingDefaults) {
  const auto w = read(R"({"style":"arc","bounds":[0,0,10,10]})");
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (Warp{WarpStyle::Arc, 0, 0, 0, false, {0, 0, 10, 10}, std::nullopt}));
  EXPECT_TRUE(w->is_identity());

  // Keys in any order, unknown keys skipped, null mesh, out-of-range numbers kept.
  const auto v = read(
      R"({"mesh":null,"vertical":true,"x":[1,{"y":2}],"bounds":[1,2,3,4],"bend":-250,"style":"twist"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (Warp{WarpStyle::Twist, -250, 0, 0, true, {1, 2, 3, 4}, std::nullopt}));

  // The style also reads from a one-key object with null data; the record
  // from the array of its fields.
  EXPECT_EQ(read(R"({"style":{"fish":null},"bounds":[0,0,1,1]})")->style,
            WarpStyle::Fish);
  EXPECT_EQ(read(R"(["bulge",5,6,7,true,[0,0,1,1],null])"),
            (Warp{WarpStyle::Bulge, 5, 6, 7, true, {0, 0, 1, 1}, std::nullopt}));
}

TEST(GeomWarpJson, ReadingErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"bend":10,"bounds":[0,0,10,10]})", "missing field `style`"},
      {R"({"style":"arc"})", "missing field `bounds`"},
      {R"({"style":"arc","bounds":[0,0,1,1],"bend":1,"bend":2})", "duplicate field `bend`"},
      {R"({"style":"arc","bounds":[0,0,1,1],"mesh":{"us":[],"us":[],"vs":[],"points":[]}})",
       "duplicate field `us`"},
      {R"({"style":"arc","bounds":[0,0,10]})", "invalid length 3, expected an array of length 4"},
      {R"({"style":"arc","bounds":[0,0,10,10,10]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"style":"arc","bounds":{"x0":0}})", "invalid type: map, expected an array of length 4"},
      {R"({"style":"Arc","bounds":[0,0,1,1]})",
       "unknown variant `Arc`, expected one of `none`, `custom`, `arc`, `arcLower`, `arcUpper`, "
       "`arch`, `bulge`, `shellLower`, `shellUpper`, `flag`, `wave`, `fish`, `rise`, `fisheye`, "
       "`inflate`, `squeeze`, `twist`"},
      {R"({"style":"warpArc","bounds":[0,0,1,1]})",
       "unknown variant `warpArc`, expected one of `none`, `custom`, `arc`, `arcLower`, "
       "`arcUpper`, "
       "`arch`, `bulge`, `shellLower`, `shellUpper`, `flag`, `wave`, `fish`, `rise`, `fisheye`, "
       "`inflate`, `squeeze`, `twist`"},
      {R"({"style":3,"bounds":[0,0,1,1]})", "invalid type: integer `3`, expected string or map"},
      {R"({"style":"arc","bounds":[0,0,1,1],"vertical":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"style":"arc","bounds":[0,0,1,1],"bend":null})", "invalid type: null, expected f64"},
      {R"({"style":"arc","bounds":[0,0,1,1],"mesh":{"us":[0,1]}})", "missing field `vs`"},
      {R"("arc")", R"(invalid type: string "arc", expected struct Warp)"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

}  // namespace
}  // namespace marblewick_geom::warp
