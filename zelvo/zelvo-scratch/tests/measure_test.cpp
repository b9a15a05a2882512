#include "zelvo/zelvo-scratch/src/probe/measure.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libs/testing/files/temp_folder.hpp"
#include "libs/base/crc32.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/probe/speed_cache.hpp"

namespace zelvo_scratch::probe {
namespace {

using marblewick_testing::TempFolder;
using namespace std::chrono_literals;

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kChunks = 4;

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
  return found;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// A clock that moves only when read (by `tick` per reading) or when a
// checkpoint waits (by `wait` per call), and counts the checkpoints.
struct FakeTime {
  std::chrono::steady_clock::time_point now{};
  std::chrono::nanoseconds tick = 1ms;
  std::chrono::nanoseconds wait = 0ns;
  int checkpoints = 0;
  std::function<void(int)> at_checkpoint;  // given the checkpoint's number, from 1

  SampleSetup setup() {
    SampleSetup s;
    s.chunk_bytes = kChunk;
    s.chunks = kChunks;
    s.clock = [this] {
      const auto t = now;
      now += tick;
      return t;
    };
    s.checkpoint = [this] {
      ++checkpoints;
      now += wait;
      if (at_checkpoint) at_checkpoint(checkpoints);
    };
    return s;
  }
};

TEST(MeasureTest, PatternIsTheXorshiftSequence) {
  std::vector<std::uint8_t> buffer(kSampleChunkBytes);
  fill_sample_pattern(buffer);
  const std::uint8_t first[] = {0x19, 0x3e, 0x3a, 0xb5, 0x1f, 0x37, 0xd0, 0xbf};
  EXPECT_EQ(std::memcmp(buffer.data(), first, sizeof first), 0);
  EXPECT_EQ(marblewick_base::crc32(std::as_bytes(std::span(buffer))), 0x586edb66u);
  EXPECT_EQ(buffer.back(), 46);
}

TEST(MeasureTest, MeasuresWritesAndReadsBackThenCleansUp) {
  TempFolder tmp;
  const auto root = tmp.path() / "scratch";
  const auto user = files::user_root(root);

  FakeTime time;
  std::string seen;  // the probe file as it stands once everything is written
  time.at_checkpoint = [&](int n) {
    if (n != static_cast<int>(kChunks) + 2) return;  // the first read checkpoint
    const auto found = files_in(user);
    ASSERT_EQ(found.size(), 1u);
    seen = slurp(found[0]);
    struct stat st {};
    ::lstat(found[0].c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(found[0].filename().string().starts_with(fmt::format("speed-{}-", ::getpid())));
  };
  const auto creations = IO_CREATIONS.load();
  const auto flushes = IO_FLUSHES.load();
  const auto speed = sample(root, time.setup());
  ASSERT_TRUE(speed) << speed.error().message();

  // Four chunks of 4096 bytes each way in 10 ms of active time: every clock
  // reading costs 1 ms, and each checkpoint's two readings count as paused.
  EXPECT_DOUBLE_EQ(*speed, 2.0 * kChunk * kChunks / 1e6 / 0.010);
  EXPECT_EQ(time.checkpoints, 2 * static_cast<int>(kChunks) + 1);
  EXPECT_EQ(IO_CREATIONS.load() - creations, 1u);
  EXPECT_EQ(IO_FLUSHES.load() - flushes, 1u);

  std::vector<std::uint8_t> pattern(kChunk);
  fill_sample_pattern(pattern);
  std::string expected;
  for (std::size_t i = 0; i < kChunks; ++i) expected.append(pattern.begin(), pattern.end());
  EXPECT_EQ(seen, expected);

  EXPECT_TRUE(files_in(user).empty());
  struct stat st {};
  ASSERT_EQ(::lstat(user.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(MeasureTest, RunsOnTheSteadyClockAndTheStartupCheckpoint) {
  TempFolder tmp;
  SampleSetup setup;  // only the sizes made small
  setup.chunk_bytes = kChunk;
  setup.chunks = kChunks;
  const auto speed = sample(tmp.path(), setup);
  ASSERT_TRUE(speed) << speed.error().message();
  EXPECT_TRUE(valid_speed(*speed)) << *speed;
  EXPECT_TRUE(files_in(files::user_root(tmp.path())).empty());
}

TEST(MeasureTest, WaitingAtCheckpointsIsNotMeasured) {
  TempFolder tmp;
  FakeTime quick;
  FakeTime held;
  held.wait = 5s;
  const auto a = sample(tmp.path(), quick.setup());
  const auto b = sample(tmp.path(), held.setup());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

TEST(MeasureTest, RefusesSpeedsThatAreNotValid) {
  struct Case {
    const char* name;
    std::chrono::nanoseconds tick;
  };
  const Case cases[] = {
      {"zero active time", 0ns},                 // infinite speed
      {"above 1000000 MB/s", 1ns},               // 32768 bytes in 10 ns
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    FakeTime time;
    time.tick = c.tick;
    time.wait = 3s;  // waiting alone never makes a speed
    const auto speed = sample(tmp.path(), time.setup());
    ASSERT_FALSE(speed) << c.name;
    EXPECT_EQ(speed.error(), Error::unavailable("invalid speed measurement")) << c.name;
    EXPECT_TRUE(files_in(files::user_root(tmp.path())).empty()) << c.name;
  }
}

TEST(MeasureTest, ShortReadFailsAndRemovesTheFile) {
  TempFolder tmp;
  const auto user = files::user_root(tmp.path());
  FakeTime time;
  time.at_checkpoint = [&](int n) {
    if (n != static_cast<int>(kChunks) + 3) return;  // before the second read
    const auto found = files_in(user);
    ASSERT_EQ(found.size(), 1u);
    std::filesystem::resize_file(found[0], kChunk + kChunk / 2);
  };
  const auto speed = sample(tmp.path(), time.setup());
  ASSERT_FALSE(speed);
  EXPECT_EQ(speed.error(), Error::io("failed to fill whole buffer"));
  EXPECT_TRUE(files_in(user).empty());
}

TEST(MeasureTest, ExistingProbeFileIsAnErrorAndStays) {
  TempFolder tmp;
  const auto user = files::user_root(tmp.path());
  std::filesystem::create_directories(user);
  std::ofstream(user / "speed-1-2.part") << "keep";

  FakeTime time;
  SampleSetup setup = time.setup();
  setup.file_name = [] { return std::string("speed-1-2.part"); };
  const auto creations = IO_CREATIONS.load();
  const auto speed = sample(tmp.path(), setup);
  ASSERT_FALSE(speed);
  EXPECT_EQ(speed.error().kind(), Error::Kind::Io);
  EXPECT_EQ(IO_CREATIONS.load(), creations);
  EXPECT_EQ(time.checkpoints, 0);
  EXPECT_EQ(slurp(user / "speed-1-2.part"), "keep");
}

TEST(MeasureTest, SynchronizedRootFailsBeforeCreatingAnything) {
  TempFolder tmp;
  const auto root = tmp.path() / "Dropbox" / "scratch";
  FakeTime time;
  const auto speed = sample(root, time.setup());
  ASSERT_FALSE(speed);
  EXPECT_EQ(speed.error(), Error::unavailable("synchronized folder"));
  EXPECT_TRUE(files_in(tmp.path()).empty());
}

TEST(MeasureTest, FolderErrorsComeAsTheyAre) {
  TempFolder tmp;
  FakeTime time;

  const auto file_root = tmp.path() / "plain-file";
  std::ofstream(file_root) << "x";
  auto speed = sample(file_root, time.setup());
  ASSERT_FALSE(speed);
  EXPECT_EQ(speed.error().kind(), Error::Kind::Unavailable);
  EXPECT_NE(speed.error().text().find("is not a local directory"), std::string::npos)
      << speed.error().text();

  // A link in place of the user's folder is never followed.
  const auto root = tmp.path() / "scratch";
  const auto elsewhere = tmp.path() / "elsewhere";
  std::filesystem::create_directories(root);
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, files::user_root(root));
  speed = sample(root, time.setup());
  ASSERT_FALSE(speed);
  EXPECT_EQ(speed.error().kind(), Error::Kind::Unavailable);
  EXPECT_TRUE(speed.error().text().starts_with("unsafe scratch directory")) << speed.error().text();
  EXPECT_TRUE(files_in(elsewhere).empty());
  EXPECT_EQ(time.checkpoints, 0);
}

}  // namespace
}  // namespace zelvo_scratch::probe
