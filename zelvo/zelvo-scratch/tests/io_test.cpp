#include "zelvo/zelvo-scratch/src/io.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "libs/testing/files/temp_folder.hpp"

namespace zelvo_scratch {
namespace {

using std::chrono::nanoseconds;

using marblewick_testing::TempFolder;

int create_file(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

TEST(IoTest, Switches) {
  struct Case {
    const char* value;
    bool profiling;
    bool timing;
  };
  const Case cases[] = {
      {nullptr, false, false}, {"0", false, true}, {"", true, true},   {"1", true, true},
      {"00", true, true},      {"0 ", true, true}, {"off", true, true},
  };
  for (const Case& c : cases) {
    const std::string shown = c.value ? c.value : "(unset)";
    EXPECT_EQ(profiling_switch(c.value), c.profiling) << shown;
    EXPECT_EQ(timing_switch(c.value), c.timing) << shown;
  }
}

TEST(IoTest, TimingLineText) {
  struct Case {
    std::int64_t ns;
    const char* line;
  };
  const Case cases[] = {
      {1'500'000, "ZELVO_TIMING scratch_block_write_fsync_ms=1.500\n"},
      {0, "ZELVO_TIMING scratch_block_write_fsync_ms=0.000\n"},
      {999, "ZELVO_TIMING scratch_block_write_fsync_ms=0.001\n"},
      {1'234'567, "ZELVO_TIMING scratch_block_write_fsync_ms=1.235\n"},
      {12'345'678'901, "ZELVO_TIMING scratch_block_write_fsync_ms=12345.679\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timing_line_text("scratch_block_write_fsync", nanoseconds(c.ns)), c.line);
  }
}

TEST(IoTest, SyncDataFlushesAFileAndItsFolder) {
  TempFolder folder;
  const auto path = folder.path() / "tile-1-2.part";
  const int fd = create_file(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "scratch", 7), 7);

  const std::uint64_t flushes = IO_FLUSHES.load();
  EXPECT_TRUE(sync_data(fd, folder.path()).has_value());
  EXPECT_EQ(IO_FLUSHES.load(), flushes + 1);
  ::close(fd);
  EXPECT_EQ(std::filesystem::file_size(path), 7u);
}

TEST(IoTest, SyncDataReturnsTheSystemErrorAndStillCounts) {
  TempFolder folder;
  const std::uint64_t flushes = IO_FLUSHES.load();

  auto bad_file = sync_data(-1, folder.path());
  ASSERT_FALSE(bad_file.has_value());
  EXPECT_EQ(bad_file.error(), std::error_code(EBADF, std::system_category()));

  const int fd = create_file(folder.path() / "marker");
  ASSERT_GE(fd, 0);
  auto missing_folder = sync_data(fd, folder.path() / "gone");
  ::close(fd);
  ASSERT_FALSE(missing_folder.has_value());
  EXPECT_EQ(missing_folder.error(), std::error_code(ENOENT, std::system_category()));

  EXPECT_EQ(IO_FLUSHES.load(), flushes + 2);
}

// The switches are read once per process, so each case runs in a fresh
// process (the threadsafe death-test style re-executes this binary) where the
// environment is set before the first read.
class IoSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs `flushes` flushes on a fresh file and exits 0 when the counters hold
// `flushes` flushes and, as `expect_time` says, some or no time.
[[noreturn]] void flush_and_exit(int flushes, bool expect_time) {
  TempFolder folder;
  const int fd = create_file(folder.path() / "probe");
  for (int i = 0; i < flushes; ++i) {
    if (!sync_data(fd, folder.path())) std::_Exit(3);
  }
  ::close(fd);
  const bool counted = IO_FLUSHES.load() == static_cast<std::uint64_t>(flushes);
  const bool timed = IO_FSYNC_NS.load() > 0;
  std::exit(counted && timed == expect_time ? 0 : 1);
}

TEST_F(IoSwitchTest, ProfilingOffKeepsFsyncTimeAtZero) {
  EXPECT_EXIT(
      {
        ::setenv("ZV_OOC_PROFILE", "0", 1);
        flush_and_exit(3, false);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::unsetenv("ZV_OOC_PROFILE");
        flush_and_exit(3, false);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(IoSwitchTest, ProfilingOnCountsFsyncTime) {
  EXPECT_EXIT(
      {
        ::setenv("ZV_OOC_PROFILE", "1", 1);
        flush_and_exit(2, true);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(IoSwitchTest, SwitchesAreReadOnceAndKept) {
  EXPECT_EXIT(
      {
        ::setenv("ZV_OOC_PROFILE", "1", 1);
        ::unsetenv("ZELVO_TIMING");
        const bool first = profiling() && !timing_lines();
        ::setenv("ZV_OOC_PROFILE", "0", 1);
        ::setenv("ZELVO_TIMING", "1", 1);
        std::exit(first && profiling() && !timing_lines() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(IoSwitchTest, TimingZeroStillWritesTimingLines) {
  EXPECT_EXIT(
      {
        ::setenv("ZELVO_TIMING", "0", 1);
        const TimingStart start = timing_start();
        timing_line("scratch_marker_fsync", start);
        std::exit(start ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^ZELVO_TIMING scratch_marker_fsync_ms=[0-9]+\\.[0-9]{3}\n$");
}

TEST_F(IoSwitchTest, NoTimingVariableWritesNothing) {
  EXPECT_EXIT(
      {
        ::unsetenv("ZELVO_TIMING");
        const TimingStart start = timing_start();
        timing_line("scratch_session_open", start);
        std::exit(start ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace zelvo_scratch
