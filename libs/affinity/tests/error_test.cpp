#include <gtest/gtest.h>

#include "libs/affinity/error.hpp"

namespace marblewick_affinity {
namespace {

TEST(AffinityError, DisplayByKind) {
  EXPECT_EQ(Error::damaged("truncated data").message(), "damaged AF file: truncated data");
  EXPECT_EQ(Error::unsupported("container variant").message(), "unsupported AF file: container variant");
  EXPECT_EQ(Error::limit("document too large").message(),
            "AF file exceeds a safety limit: document too large");
}

}  // namespace
}  // namespace marblewick_affinity
