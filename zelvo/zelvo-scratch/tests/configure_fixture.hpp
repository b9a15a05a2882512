#pragma once
// Scratch configurations of the process-wide manager in a temporary folder,
// shut down at the end of each test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/eventually.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/block.hpp"
#include "zelvo/zelvo-scratch/src/configure.hpp"
#include "zelvo/zelvo-scratch/src/failure.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch::testing {

using marblewick_testing::EnvVar;
using marblewick_testing::eventually;
using marblewick_testing::TempFolder;

inline constexpr std::size_t kTile = 256 * 256 * 4;  // one RGBA8 tile

inline Manager& manager() { return *Manager::global(); }

// Tile bytes that LZ4 shrinks but not to a solid pixel.
inline std::vector<std::byte> smooth_tile(unsigned seed) {
  std::vector<std::byte> out(kTile);
  for (std::size_t i = 0; i < kTile; ++i) {
    out[i] = static_cast<std::byte>((i / 4 / 256 + seed) * (i % 4 + 1));
  }
  return out;
}

inline Block make_block(const std::vector<std::byte>& bytes) {
  auto block = Block::try_new(bytes, 4);
  EXPECT_TRUE(block.has_value()) << block.error().message();
  return std::move(*block);
}

inline std::vector<std::byte> bytes_of(const Block& block) {
  const auto lease = block.read_or_fail();
  return {lease.bytes().begin(), lease.bytes().end()};
}

// The session folders under a scratch base folder of user "tester".
inline std::vector<std::filesystem::path> sessions_in(const std::filesystem::path& base) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(base / "zelvo-scratch-tester", ec)) {
    if (e.path().filename().string().starts_with("session-")) out.push_back(e.path());
  }
  return out;
}

class ConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override { (void)take_error(); }

  void TearDown() override {
    shutdown();
    (void)take_error();
  }

  // A fresh folder in the test's temporary folder.
  std::filesystem::path folder(const std::string& name) const {
    const auto path = tmp_.path() / name;
    std::filesystem::create_directories(path);
    return path;
  }

  // Requests `config` and waits until the worker has installed it.
  void apply(const Config& config) {
    ASSERT_TRUE(configure_background(config).has_value());
    ASSERT_TRUE(background::pending().wait_idle(std::chrono::seconds(20)));
  }

  TempFolder tmp_;
  EnvVar user_{"USERNAME", "tester"};
  // The system temporary folder of the scratch library.
  EnvVar cache_{"XDG_CACHE_HOME", (tmp_.path() / "cache").string()};
};

}  // namespace zelvo_scratch::testing
