// What fits: the admission figures per volume and the block arithmetic of
// fits.

#include <gtest/gtest.h>

#include "zelvo/zelvo-scratch/src/admission.hpp"
#include "zelvo/zelvo-scratch/tests/configure_fixture.hpp"

namespace zelvo_scratch {
namespace {

using namespace testing;

// Tests of this file keep their own suite, so they run in file order.
class AdmissionConfiguredTest : public ConfigureTest {};

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kBlock = 65'536;
constexpr std::uint64_t kFile = kBlock + 40;

Admission memory_only(std::uint64_t available, std::uint64_t limit, std::uint64_t pinned = 0) {
  return Admission{.disks = {}, .memory_available = available, .memory_limit = limit, .pinned_bytes = pinned};
}

TEST(AdmissionFitsTest, Table) {
  struct Case {
    const char* name;
    Admission admission;
    std::uint64_t total;
    std::uint64_t block;
    bool fits;
  };
  Admission example = memory_only(100 * kBlock, kGiB);
  example.disks = {{"v", 900 * kFile, 900 * kFile}};
  Admission one_byte_short = example;
  one_byte_short.disks[0].admissible -= 1;
  Admission little_free = example;
  little_free.disks[0].free -= 1;
  Admission same_volume = memory_only(0, kGiB);  // two disks on one volume share its free space
  same_volume.disks = {{"v", 600 * kFile, 1000 * kFile}, {"v", 600 * kFile, 1000 * kFile}};
  Admission two_volumes = memory_only(0, kGiB);
  two_volumes.disks = {{"v", 600 * kFile, 1000 * kFile}, {"w", 600 * kFile, 1000 * kFile}};
  Admission boundless = memory_only(kNoLimit, kNoLimit);
  boundless.disks = {{"v", kNoLimit, kNoLimit}, {"w", kNoLimit, kNoLimit}};

  const Case cases[] = {
      {"nothing to admit", memory_only(0, 0), 0, 0, true},
      {"no block size", memory_only(kGiB, kGiB), 1, 0, false},
      {"1,000 blocks: 100 in memory, 900 on disk", example, 1000 * kBlock, kBlock, true},
      {"one byte less admitted on the volume", one_byte_short, 1000 * kBlock, kBlock, false},
      {"one byte less free on the volume", little_free, 1000 * kBlock, kBlock, false},
      {"a part block takes a whole one", example, 1000 * kBlock + 1, kBlock, false},
      {"capped by the shared volume's free space", same_volume, 1000 * kBlock, kBlock, true},
      {"one block past the volume's free space", same_volume, 1001 * kBlock, kBlock, false},
      {"separate volumes add up", two_volumes, 1200 * kBlock, kBlock, true},
      {"past both volumes", two_volumes, 1201 * kBlock, kBlock, false},
      {"a block above the memory limit", memory_only(kGiB, kBlock - 1), kBlock, kBlock, false},
      {"a block above the unpinned limit", memory_only(kGiB, 2 * kBlock, kBlock + 1), kBlock, kBlock, false},
      {"a block exactly the unpinned limit", memory_only(kBlock, 2 * kBlock, kBlock), kBlock, kBlock, true},
      {"saturating sums", boundless, kNoLimit, 1, true},
      {"a block whose file length overflows", boundless, kNoLimit, kNoLimit, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.admission.fits(c.total, c.block), c.fits) << c.name;
}

TEST(AdmissionOfTest, OnePerVolumeWithRetiredBytes) {
  UsageStats figures;
  figures.memory_limit = 1000;
  figures.resident_bytes = 300;
  figures.compressed_bytes = 200;
  figures.pinned_bytes = 50;
  const AdmissionDisk disks[] = {
      // volume v1: 100 GiB free after this disk's own 1 GiB; 90 usable;
      // 3 GiB used there with the retired disk, so 47 of the quota left.
      {.volume = "v1", .held = 1 * kGiB, .quota = 50 * kGiB, .free = 101 * kGiB, .explicit_limit = false, .current = true},
      {.volume = "v1", .held = 0, .quota = 1, .free = 1, .explicit_limit = false, .current = true},
      // An explicit limit keeps the free bytes whole.
      {.volume = "v2", .held = 0, .quota = 5 * kGiB, .free = 3 * kGiB, .explicit_limit = true, .current = true},
      // Under the 10 GiB reserve nothing is usable.
      {.volume = "v3", .held = 0, .quota = 5 * kGiB, .free = 9 * kGiB, .explicit_limit = false, .current = true},
      // A disk that holds more than the recorded free bytes: 0 free, not below.
      {.volume = "v4", .held = 2 * kGiB, .quota = 5 * kGiB, .free = 1 * kGiB, .explicit_limit = true, .current = true},
      {.volume = "v1", .held = 2 * kGiB, .quota = 9, .free = 9, .explicit_limit = false, .current = false},
      {.volume = "v5", .held = 7, .quota = 9, .free = 9, .explicit_limit = false, .current = false},
  };
  const Admission got = admission_of(figures, disks);
  const std::vector<DiskAdmission> expected = {
      {"v1", 47 * kGiB, 100 * kGiB},
      {"v2", 3 * kGiB, 3 * kGiB},
      {"v3", 0, 9 * kGiB},
      {"v4", 0, 0},
  };
  EXPECT_EQ(got.disks, expected);
  EXPECT_EQ(got.memory_available, 500u);
  EXPECT_EQ(got.memory_limit, 1000u);
  EXPECT_EQ(got.pinned_bytes, 50u);

  figures.resident_bytes = 900;  // over the limit: nothing available, not a wrapped figure
  EXPECT_EQ(admission_of(figures, {}).memory_available, 0u);
}

TEST(FreeAfterReserveTest, TwentiethOrTenGiB) {
  EXPECT_EQ(free_after_reserve(100 * kGiB), 90 * kGiB);
  EXPECT_EQ(free_after_reserve(400 * kGiB), 380 * kGiB);
  EXPECT_EQ(free_after_reserve(10 * kGiB), 0u);
  EXPECT_EQ(free_after_reserve(0), 0u);
}

TEST_F(AdmissionConfiguredTest, ManagerAdmission) {
  shutdown();
  EXPECT_EQ(manager().admission(), std::nullopt);  // unconfigured

  // Two disks in one temporary folder: one volume, admitted once, by the first.
  apply({.disks = {{.limit = 8 * kMiB, .path = folder("a"), .enabled = true},
                   {.limit = 32 * kMiB, .path = folder("b"), .enabled = true}},
         .memory_bytes = 4 * kMiB,
         .compressed_bytes = 0});
  Block block = make_block(smooth_tile(3));
  const auto lease = block.read_or_fail();
  const auto admission = manager().admission();
  ASSERT_TRUE(admission.has_value());
  const auto disks = manager().current_disks();
  ASSERT_EQ(disks.size(), 2u);
  ASSERT_EQ(disks[0]->volume, disks[1]->volume);
  ASSERT_EQ(admission->disks.size(), 1u);
  EXPECT_EQ(admission->disks[0].volume, disks[0]->volume);
  EXPECT_EQ(admission->disks[0].admissible, std::min(admission->disks[0].free, 8 * kMiB));
  EXPECT_EQ(admission->memory_limit, 4 * kMiB);
  EXPECT_EQ(admission->pinned_bytes, kTile);
  const UsageStats figures = manager().stats();
  EXPECT_EQ(admission->memory_available,
            4 * kMiB - std::min(4 * kMiB, figures.resident_bytes + figures.compressed_bytes));
}

}  // namespace
}  // namespace zelvo_scratch
