#include "libs/compose/debug_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "libs/doc/vector.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_compose {
namespace {

TEST(DebugText, CompactJsonWithNonFiniteNumbersSpeltOut) {
  EXPECT_EQ(debug_text(marblewick_geom::Rect{1, 2, 3, 4}), R"({"x0":1,"y0":2,"x1":3,"y1":4})");
  EXPECT_EQ(debug_text(std::optional<marblewick_geom::Rect>{}), "null");

  marblewick_doc::vector::VectorMask vm;
  const std::string finite = debug_text(vm);
  EXPECT_EQ(finite.find('|'), std::string::npos);
  struct Case {
    float density;
    float feather;
    const char* suffix;
  };
  const Case cases[] = {
      {1.0f, std::numeric_limits<float>::quiet_NaN(), "|feather=NaN"},
      {1.0f, std::numeric_limits<float>::infinity(), "|feather=inf"},
      {-std::numeric_limits<float>::infinity(), 0.0f, "|density=-inf"},
  };
  for (const Case& c : cases) {
    vm.density = c.density;
    vm.feather = c.feather;
    const std::string text = debug_text(vm);
    EXPECT_TRUE(text.ends_with(c.suffix)) << text;
  }
}

}  // namespace
}  // namespace marblewick_compose
