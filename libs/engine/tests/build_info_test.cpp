#include "libs/engine/build_info.hpp"

#include <gtest/gtest.h>

namespace marblewick_engine::build_info {
namespace {

TEST(BuildInfo, LongVersion) {
  EXPECT_EQ(long_version("1.2.0", "  abc123 \n"), "1.2.0 (abc123)");
  EXPECT_EQ(long_version("1.2.0", "0123456789ab"), "1.2.0 (012345678)");
  EXPECT_EQ(long_version("1.2.0", ""), "1.2.0 (dev build)");
  EXPECT_EQ(long_version("1.2.0", " \t "), "1.2.0 (dev build)");
  EXPECT_EQ(long_version("1.2.0", "ééééééééééé"), "1.2.0 (ééééééééé)");
  EXPECT_EQ(long_version().rfind("0.1.0 (", 0), 0u);
}

}  // namespace
}  // namespace marblewick_engine::build_info
