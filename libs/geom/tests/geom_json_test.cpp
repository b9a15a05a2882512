#include "libs/geom/affine.hpp"
#include "libs/geom/point.hpp"
#include "libs/geom/rect.hpp"
#include "libs/geom/size.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace marblewick_geom {
namespace {

using marblewick_testing::json::compact;
using marblewick_testing::json::ErrorCase;

// Text is read as the geometry types are, a repeated key refused.
template <typename T>
std::expected<T, std::string> read(std::string_view text) {
  return marblewick_base::json::read_text_refusing_duplicates<T>(text);
}

template <typename T>
std::string error_of(std::string_view text) {
  return marblewick_testing::json::error_of_refusing_duplicates<T>(text);
}

TEST(GeomJson, WrittenInDeclarationOrder) {
  EXPECT_EQ(compact(Rect{0, -5, 4, 2147483647}), R"({"x0":0,"y0":-5,"x1":4,"y1":2147483647})");
  EXPECT_EQ(compact(Size{4294967295u, 0}), R"({"width":4294967295,"height":0})");
  EXPECT_EQ(compact(Point{0.1, -2.0}), R"({"x":0.1,"y":-2.0})");
  EXPECT_EQ(compact(Affine::identity()), R"({"m":[1.0,0.0,0.0,1.0,0.0,0.0]})");
}

TEST(GeomJson, NonFiniteNumbersAreWrittenAsNull) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(compact(Point{std::nan(""), -inf}), R"({"x":null,"y":null})");
  EXPECT_EQ(compact(Affine{{1, 0, 0, inf, 0, 0}}), R"({"m":[1.0,0.0,0.0,null,0.0,0.0]})");
  // ... and null does not read back as a number.
  EXPECT_EQ(error_of<Point>(R"({"x":null,"y":1})"), "invalid type: null, expected f64");
}

TEST(GeomJson, ObjectAndArrayForms) {
  EXPECT_EQ(read<Rect>(R"({"y1":4,"x1":3,"extra":[1,{"a":null}],"y0":-2,"x0":-1})"),
            (Rect{-1, -2, 3, 4}));
  EXPECT_EQ(read<Rect>("[-1,-2,3,4]"), (Rect{-1, -2, 3, 4}));
  EXPECT_EQ(read<Size>(R"({"height":2,"width":4294967295})"), (Size{4294967295u, 2}));
  EXPECT_EQ(read<Size>("[3,2]"), (Size{3, 2}));
  EXPECT_EQ(read<Point>(R"({"x":1,"y":-0.25})"), (Point{1, -0.25}));
  EXPECT_EQ(read<Point>("[1e300,2]"), (Point{1e300, 2}));
  EXPECT_EQ(read<Affine>(R"({"m":[1,0,0,1,0,0]})"), Affine::identity());
  EXPECT_EQ(read<Affine>(R"([[2,0,0,2,5,-5]])"), (Affine{{2, 0, 0, 2, 5, -5}}));
}

TEST(GeomJson, RoundTrips) {
  const Rect r{-2147483647 - 1, -1, 0, 2147483647};
  EXPECT_EQ(read<Rect>(compact(r)), r);
  const Point p{0.1, -1.0 / 3.0};
  EXPECT_EQ(read<Point>(compact(p)), p);
  const Affine a{{1e-300, -0.0, 1e16, 0.5, -1e-7, 3.0}};
  const auto back = read<Affine>(compact(a));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
  EXPECT_TRUE(std::signbit(back->m[1]));
}

TEST(GeomJson, ReadingErrors) {
  const ErrorCase rect_cases[] = {
      {R"({"x0":0,"y0":0,"x1":4})", "missing field `y1`"},
      {R"({"x0":0,"y0":0,"x0":1,"x1":4,"y1":4})", "duplicate field `x0`"},
      {"[0,0,4]", "invalid length 3, expected struct Rect with 4 elements"},
      {"[0,0,4,4,5]", "invalid length 5, expected fewer elements in array"},
      {R"("abc")", R"(invalid type: string "abc", expected struct Rect)"},
      {"true", "invalid type: boolean `true`, expected struct Rect"},
      {R"({"x0":1.5,"y0":0,"x1":4,"y1":4})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"x0":2147483648,"y0":0,"x1":4,"y1":4})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"x0":"0","y0":0,"x1":4,"y1":4})", R"(invalid type: string "0", expected i32)"},
  };
  for (const auto& c : rect_cases) EXPECT_EQ(error_of<Rect>(c.input), c.expected) << c.input;

  const ErrorCase point_cases[] = {
      {R"({"x":1})", "missing field `y`"},
      {R"({"y":1,"x":1,"y":2})", "duplicate field `y`"},
      {"[1]", "invalid length 1, expected struct Point with 2 elements"},
      {"7", "invalid type: integer `7`, expected struct Point"},
      {R"({"x":true,"y":1})", "invalid type: boolean `true`, expected f64"},
  };
  for (const auto& c : point_cases) EXPECT_EQ(error_of<Point>(c.input), c.expected) << c.input;

  const ErrorCase size_cases[] = {
      {R"({"width":-1,"height":2})", "invalid value: integer `-1`, expected u32"},
      {R"({"width":4294967296,"height":2})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"height":2})", "missing field `width`"},
      {"[1,2,3]", "invalid length 3, expected fewer elements in array"},
      {"[]", "invalid length 0, expected struct Size with 2 elements"},
      {R"({"width":1,"height":2,"height":2})", "duplicate field `height`"},
  };
  for (const auto& c : size_cases) EXPECT_EQ(error_of<Size>(c.input), c.expected) << c.input;

  const ErrorCase affine_cases[] = {
      {"[]", "invalid length 0, expected struct Affine with 1 element"},
      {R"({"m":[1,0,0,1,0]})", "invalid length 5, expected an array of length 6"},
      {R"({"m":[1,0,0,1,0,0,0]})", "invalid length 7, expected fewer elements in array"},
      {R"({"m":{"a":1}})", "invalid type: map, expected an array of length 6"},
      {"null", "invalid type: null, expected struct Affine"},
      {R"({})", "missing field `m`"},
      {R"({"m":[1,0,0,1,0,0],"m":[1,0,0,1,0,0]})", "duplicate field `m`"},
  };
  for (const auto& c : affine_cases) EXPECT_EQ(error_of<Affine>(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace marblewick_geom
