// Memory ceilings: the lowest live guard caps the budget, and dropping the
// guards restores it.

#include <gtest/gtest.h>

#include "zelvo/zelvo-scratch/src/ceiling.hpp"
#include "zelvo/zelvo-scratch/tests/configure_fixture.hpp"

namespace zelvo_scratch {
namespace {

using namespace testing;

// Tests of this file keep their own suite, so they run in file order.
class CeilingConfiguredTest : public ConfigureTest {};

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(MemoryCeilingTest, LowestLiveGuardWins) {
  const auto manager = Manager::create_with_worker();
  ASSERT_EQ(manager->memory_ceiling.load(), kNoLimit);
  std::optional<MemoryCeiling> high(std::in_place, manager, 300);
  EXPECT_EQ(manager->memory_ceiling.load(), 300u);
  std::optional<MemoryCeiling> low(std::in_place, manager, 100);
  MemoryCeiling middle(manager, 200);
  EXPECT_EQ(manager->memory_ceiling.load(), 100u);

  low.reset();
  EXPECT_EQ(manager->memory_ceiling.load(), 200u);
  // Moving a guard moves its request; the moved-from guard releases nothing.
  MemoryCeiling moved = std::move(middle);
  EXPECT_EQ(moved.bytes(), 200u);
  EXPECT_EQ(manager->memory_ceiling.load(), 200u);
  {
    MemoryCeiling again(manager, 50);
    EXPECT_EQ(manager->memory_ceiling.load(), 50u);
    again = std::move(moved);  // releases 50, takes over 200
    EXPECT_EQ(manager->memory_ceiling.load(), 200u);
  }
  EXPECT_EQ(manager->memory_ceiling.load(), 300u);
  high.reset();
  EXPECT_EQ(manager->memory_ceiling.load(), kNoLimit);  // the last guard gone
}

TEST(MemoryCeilingTest, EqualCeilingsAreSeparateRequests) {
  const auto manager = Manager::create_with_worker();
  std::optional<MemoryCeiling> a(std::in_place, manager, 64);
  std::optional<MemoryCeiling> b(std::in_place, manager, 64);
  a.reset();
  EXPECT_EQ(manager->memory_ceiling.load(), 64u);
  b.reset();
  EXPECT_EQ(manager->memory_ceiling.load(), kNoLimit);
}

TEST_F(CeilingConfiguredTest, CeilingLowersTheBudgetWhileItLives) {
  apply({.disks = {{.limit = 64 * kMiB, .path = folder("disk"), .enabled = true}},
         .memory_bytes = std::uint64_t{1} << 30,
         .compressed_bytes = 0});
  std::vector<std::vector<std::byte>> contents;
  std::vector<Block> blocks;
  for (unsigned i = 0; i < 4; ++i) {
    contents.push_back(smooth_tile(i));
    blocks.push_back(make_block(contents.back()));
  }
  EXPECT_EQ(manager().counters.disk_bytes.load(), 0u);
  {
    const MemoryCeiling ceiling = memory_ceiling(kTile);
    const auto limits = manager().configured();
    EXPECT_EQ(limits->memory_limit, kTile);
    EXPECT_EQ(limits->compressed_limit, 0u);
    EXPECT_TRUE(manager().stats().over_budget);
    const auto figures = manager().maintain();
    ASSERT_TRUE(figures.has_value()) << figures.error().message();
    EXPECT_FALSE(figures->over_budget);
    EXPECT_LE(figures->resident_bytes, kTile);
    EXPECT_GE(figures->blocks_to_disk, 3u);
  }
  EXPECT_EQ(manager().memory_ceiling.load(), kNoLimit);
  EXPECT_EQ(manager().configured()->memory_limit, std::uint64_t{1} << 30);
  for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(bytes_of(blocks[i]), contents[i]) << i;
}

}  // namespace
}  // namespace zelvo_scratch
