#include "libs/doc/ids.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

namespace marblewick_doc {
namespace {

TEST(DocIds, DebugTexts) {
  EXPECT_EQ(LayerId{5}.debug(), "LayerId(5)");
  EXPECT_EQ(DocId{18446744073709551615u}.debug(), "DocId(18446744073709551615)");
}

TEST(DocIds, DrawnIdsAreUniqueAcrossThreads) {
  constexpr int kThreads = 8, kEach = 10000;
  std::vector<std::vector<std::uint64_t>> drawn(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) drawn[t].push_back(next_id());
      });
  }
  std::vector<std::uint64_t> all;
  for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_GE(all.front(), 1u);
}

TEST(DocIds, RaiseMovesPastTheLargestStoredIdAndNeverDown) {
  const std::uint64_t start = next_id();
  raise_next_id(start + 500);
  EXPECT_EQ(next_id(), start + 501);
  raise_next_id(3);  // below the counter: nothing changes
  EXPECT_EQ(next_id(), start + 502);
}

}  // namespace
}  // namespace marblewick_doc
