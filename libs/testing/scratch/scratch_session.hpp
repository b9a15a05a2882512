#pragma once
// A scratch configuration of the process-wide manager with one session in a
// temporary folder, undone at the end of the test; and the means to push
// every block out to a block file and damage one of them.
//
// This is the scratch library's own test kit: it reaches into
// zelvo/zelvo-scratch/src/, which other libraries' code never includes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace marblewick_testing {

class ScratchSession : public ::testing::Test {
 protected:
  static zelvo_scratch::Manager& manager() { return *zelvo_scratch::Manager::global(); }

  void SetUp() override {
    constexpr std::uint64_t kQuota = 256u << 20;
    const auto folder = tmp_.path() / "disk";
    std::filesystem::create_directory(folder);
    auto disk = zelvo_scratch::files::open_session(folder, kQuota, true);
    ASSERT_TRUE(disk.has_value()) << disk.error().message();
    (*disk)->quota = kQuota;
    disk_ = *disk;
    zelvo_scratch::Config config{
        .disks = {zelvo_scratch::DiskConfig{.limit = kQuota, .path = folder, .enabled = true}},
        .memory_bytes = 1u << 30,
        .compressed_bytes = 0};  // nothing stays compressed in memory: out means on disk
    const auto lock = manager().lock_maintenance();
    manager().install_locked(config, {disk_});
  }

  void TearDown() override {
    manager().memory_ceiling = zelvo_scratch::kNoLimit;
    const auto lock = manager().lock_maintenance();
    manager().uninstall_locked();
  }

  // Every unpinned block goes to its block file.
  void page_everything_out() {
    manager().memory_ceiling = 0;
    ASSERT_TRUE(manager().maintain().has_value());
    manager().memory_ceiling = zelvo_scratch::kNoLimit;
  }

  // Flips a payload bit of the block file of block `id`.
  void damage_block_file(std::uint64_t id) {
    const std::string prefix = "tile-" + std::to_string(id) + "-";
    for (const auto& e : std::filesystem::directory_iterator(disk_->session)) {
      if (!e.path().filename().string().starts_with(prefix)) continue;
      std::fstream io(e.path(), std::ios::in | std::ios::out | std::ios::binary);
      io.seekg(45);
      const char byte = static_cast<char>(io.get() ^ 1);
      io.seekp(45);
      io.put(byte);
      return;
    }
    FAIL() << "no block file for block " << id;
  }

  TempFolder tmp_{"marblewick-scratch-session"};
  EnvVar user_{"USERNAME", "tester"};
  std::shared_ptr<zelvo_scratch::files::Disk> disk_;
};

}  // namespace marblewick_testing
