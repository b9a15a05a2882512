// A save killed at any moment leaves either the previous or the new
// document, whole. The test binary runs itself as the saving process (the
// Helper test, given a target by the environment), kills it with SIGKILL
// at seeded random moments and opens what is on disk each time.

#include "libs/doc/document.hpp"
#include "libs/format/atomic.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/store.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
namespace fs = std::filesystem;

constexpr const char* kTargetVariable = "MW_STORE_CRASH_TARGET";
constexpr const char* kFormVariable = "MW_STORE_CRASH_FORM";
constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};

// Version n: n + 1 raster layers named "v{n}", each of a few tiles filled
// with n, so a document is whole exactly when every layer says the same.
marblewick_doc::Document version(std::uint32_t n) {
  marblewick_doc::Document doc = marblewick_doc::Document::new_("crash", 512, 512, ColorMode::Grayscale,
                                                                SampleType::U8);
  for (std::uint32_t layer = 0; layer <= n % 5; ++layer) {
    marblewick_raster::Surface surface = marblewick_raster::Surface::new_(kGray8);
    for (std::int32_t t = 0; t < 4; ++t) {
      surface.put_tile({t, 0}, marblewick_raster::SharedTile(marblewick_raster::Tile::filled(
                                   kGray8, Bytes{static_cast<std::uint8_t>(n * 7 + t)})));
    }
    doc.layers.push_back(marblewick_doc::Layer::new_("v" + std::to_string(n), marblewick_doc::Raster{surface}));
  }
  return doc;
}

// Whether the document is some whole version.
bool whole(const marblewick_doc::Document& doc) {
  if (doc.layers.empty()) return false;
  const std::string name = doc.layers[0].name;
  const std::uint32_t n = static_cast<std::uint32_t>(std::stoul(name.substr(1)));
  marblewick_doc::Document expected = version(n);
  if (expected.layers.size() != doc.layers.size()) return false;
  for (std::size_t i = 0; i < doc.layers.size(); ++i) {
    if (doc.layers[i].name != name || !(doc.layers[i].content == expected.layers[i].content)) return false;
  }
  return true;
}

TEST(StoreCrash, Helper) {
  const char* target = std::getenv(kTargetVariable);
  const char* form = std::getenv(kFormVariable);
  if (target == nullptr || form == nullptr) GTEST_SKIP() << "run by the crash tests";
  MwickWriter writer;
  atomic::RealFs fs;
  for (std::uint32_t n = 1;; ++n) {
    const auto doc = version(n);
    if (std::string(form) == "zip") {
      const auto saved = writer.save_zip(doc, {});
      if (!saved || !atomic::atomic_write_with(fs, 10, 3, target, saved->bytes)) std::_Exit(3);
    } else if (!writer.save_dir_with(doc, target, {})) {
      std::_Exit(3);
    }
  }
}

void run_crashes(const std::string& form, const fs::path& target, int rounds) {
  std::mt19937 rng(20261218);
  // The first version is on disk before any crash.
  MwickWriter writer;
  if (form == "zip") {
    atomic::RealFs fs;
    ASSERT_TRUE(atomic::atomic_write_with(fs, 10, 3, target, writer.save_zip(version(0), {})->bytes));
  } else {
    ASSERT_TRUE(writer.save_dir_with(version(0), target, {}));
  }
  const std::string self = fs::read_symlink("/proc/self/exe");
  const std::string filter = "--gtest_filter=StoreCrash.Helper";
  const std::string target_env = std::string(kTargetVariable) + "=" + target.string();
  const std::string form_env = std::string(kFormVariable) + "=" + form;
  for (int round = 0; round < rounds; ++round) {
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(target_env.c_str()));
    env.push_back(const_cast<char*>(form_env.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    // The helper's own test output is not wanted.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&quiet, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv, env.data());
    ::posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 60000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the helper ended by itself: " << status;
    const auto loaded = load_path_with(target, LoadLimits{});
    ASSERT_TRUE(loaded) << form << " round " << round << ": " << loaded.error().message();
    EXPECT_TRUE(whole(*loaded)) << form << " round " << round;
  }
}

TEST(StoreCrash, ZipSavesKilledAtRandomLeaveAWholeDocument) {
  marblewick_testing::TempFolder tmp;
  run_crashes("zip", tmp.path() / "doc.mwick", 40);
}

TEST(StoreCrash, BundleSavesKilledAtRandomLeaveAWholeDocument) {
  marblewick_testing::TempFolder tmp;
  run_crashes("bundle", tmp.path() / "doc.mwick", 40);
}

}  // namespace
}  // namespace marblewick_format::store
