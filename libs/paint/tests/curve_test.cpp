#include "libs/paint/curve.hpp"

#include "libs/base/json/entry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace marblewick_paint::curve {
namespace {

using Points = std::vector<std::pair<float, float>>;

TEST(ResponseCurve, DegenerateInputsGiveIdentity) {
  const ResponseCurve identity;
  for (const Points& points : {Points{}, Points{{0.3f, 0.2f}}, Points{{0.5f, 0.1f}, {0.5f, 0.9f}},
                               Points{{NAN, 0.0f}, {0.2f, 0.2f}, {0.2000001f, 0.4f}}}) {
    EXPECT_EQ(ResponseCurve::make(points), identity);
  }
}

TEST(ResponseCurve, Normalises) {
  const auto c = ResponseCurve::make(Points{{0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}, {0, 0}});
  ASSERT_EQ(c.count, 3);
  EXPECT_EQ(c.xs[1], 0.5f);
  EXPECT_EQ(c.ys[1], 0.8f);
  const auto flat = ResponseCurve::make(Points{{0, 1}, {1, 0}});
  for (float x : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(flat.eval(x), 1.0f);
  Points many;
  for (int i = 19; i >= 0; --i) many.emplace_back(i / 19.0f, i / 19.0f);
  const auto cut = ResponseCurve::make(many);
  EXPECT_EQ(cut.count, 16);
  EXPECT_EQ(cut.xs[15], 15 / 19.0f);
  EXPECT_EQ(ResponseCurve::make(Points{{0, 0}, {0.5f, 0.5f}, {0.500002f, 0.6f}, {1, 1}}).count, 4);
}

TEST(ResponseCurve, Evaluation) {
  const auto c = ResponseCurve::make(Points{{0.2f, 0.1f}, {0.5f, 0.9f}, {0.8f, 1.0f}});
  EXPECT_EQ(c.eval(NAN), c.eval(0.0f));
  EXPECT_EQ(c.eval(-3.0f), 0.1f);
  EXPECT_EQ(c.eval(7.0f), 1.0f);
  float last = 0.0f;
  for (int i = 0; i <= 100; ++i) {
    const float y = c.eval(i / 100.0f);
    EXPECT_GE(y, last);
    EXPECT_LE(y, 1.0f);
    last = y;
  }
  EXPECT_EQ(ResponseCurve().eval(0.37f), 0.37f);
}

TEST(ResponseCurve, Json) {
  namespace json = marblewick_base::json;
  EXPECT_EQ(json::to_text(ResponseCurve(), json::Layout::Compact), "[[0.0,0.0],[1.0,1.0]]");
  auto read = json::read_text<ResponseCurve>("[[1,0],[0,1]]");
  ASSERT_TRUE(read);
  EXPECT_EQ(json::to_text(*read, json::Layout::Compact), "[[0.0,1.0],[1.0,1.0]]");
  EXPECT_FALSE(json::read_text<ResponseCurve>("[[0,0,0]]"));
  EXPECT_FALSE(json::read_text<ResponseCurve>("{}"));
}

}  // namespace
}  // namespace marblewick_paint::curve
