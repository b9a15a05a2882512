#include "zelvo/zelvo-scratch/src/files/owner.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"

namespace zelvo_scratch::files {
namespace {

using marblewick_testing::EnvVar;
using marblewick_testing::TempFolder;

// A pid no process can have (above any pid_max), and one that always exists.
constexpr std::uint32_t kDeadPid = INT_MAX - 1;
constexpr std::uint32_t kLivePid = 1;

TEST(OwnerTest, MarkerGrammar) {
  struct Case {
    const char* text;
    const char* folder;
    std::optional<std::uint32_t> pid;
  };
  const Case cases[] = {
      {"ZELVO-SCRATCH-1\n42\n7\n", "session-42-7", 42},
      {"ZELVO-SCRATCH-1\r\n42\r\n7\r\n", "session-42-7", 42},
      {"ZELVO-SCRATCH-1\n42\n7", "session-42-7", 42},          // last line without line feed
      {"ZELVO-SCRATCH-1\n+0042\n007\n", "session-42-7", 42},   // plus sign, leading zeros
      {"ZELVO-SCRATCH-1\n+0042\n007\n", "session-0042-007", std::nullopt},
      {"ZELVO-SCRATCH-1\n42\n7\n\n", "session-42-7", std::nullopt},  // empty fourth line
      {"ZELVO-SCRATCH-1\n42\n7\nx", "session-42-7", std::nullopt},
      {"ZELVO-SCRATCH-1\n42\n7\r", "session-42-7", std::nullopt},    // "\r" without "\n" stays
      {"ZELVO-SCRATCH-1\n0\n7\n", "session-0-7", std::nullopt},
      {"ZELVO-SCRATCH-1\n42\n0\n", "session-42-0", std::nullopt},
      {"ZELVO-SCRATCH-1\n42\n8\n", "session-42-7", std::nullopt},    // another nonce
      {"ZELVO-SCRATCH-1\n+\n7\n", "session--7", std::nullopt},
      {"ZELVO-SCRATCH-1\n-1\n7\n", "session--1-7", std::nullopt},
      {"ZELVO-SCRATCH-1\n++1\n7\n", "session-1-7", std::nullopt},
      {"ZELVO-SCRATCH-1\n 1\n7\n", "session-1-7", std::nullopt},
      {"ZELVO-SCRATCH-1\n4294967295\n18446744073709551615\n",
       "session-4294967295-18446744073709551615", 4294967295u},
      {"ZELVO-SCRATCH-1\n4294967296\n7\n", "session-4294967296-7", std::nullopt},
      {"ZELVO-SCRATCH-1\n1\n18446744073709551616\n", "session-1-18446744073709551616", std::nullopt},
      {"ZELVO-SCRATCH-2\n42\n7\n", "session-42-7", std::nullopt},
      {"zelvo-scratch-1\n42\n7\n", "session-42-7", std::nullopt},
      {"ZELVO-SCRATCH-1\n42\n", "session-42-7", std::nullopt},
      {"", "session-42-7", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_marker(c.text, c.folder), c.pid) << c.text;
  EXPECT_EQ(marker_text(42, 7), "ZELVO-SCRATCH-1\n42\n7\n");
  EXPECT_LE(marker_text(UINT32_MAX, UINT64_MAX).size(), 48u);
}

TEST(OwnerTest, ScratchFileNames) {
  for (const char* ok : {".zelvo-owner", "tile-1-2.block", "tile-1-2.part", "tile-123.block", "tile--.part"}) {
    EXPECT_TRUE(scratch_file_name(ok)) << ok;
  }
  for (const char* bad : {"tile-.block", "tile-.part", "tile-1-2.blocks", "tile-1a.block", "Tile-1.block",
                          "tile-1.tmp", ".zelvo-owner2", "notes.txt", "tile-1-2.block.part"}) {
    EXPECT_FALSE(scratch_file_name(bad)) << bad;
  }
}

TEST(OwnerTest, ProcessExists) {
  EXPECT_TRUE(process_exists(static_cast<std::uint32_t>(::getpid())));
  EXPECT_TRUE(process_exists(kLivePid));
  EXPECT_FALSE(process_exists(kDeadPid));
  EXPECT_FALSE(process_exists(0));
  EXPECT_FALSE(process_exists(UINT32_MAX));  // would be kill(-1): never asked
}

// A session folder with a marker for (pid, nonce) under `root`.
std::filesystem::path make_session(const std::filesystem::path& root, std::uint32_t pid,
                                   std::uint64_t nonce, std::string text = {}) {
  const auto session = root / session_folder_name(pid, nonce);
  std::filesystem::create_directories(session);
  ::chmod(session.c_str(), 0700);
  std::ofstream(session / ".zelvo-owner", std::ios::binary) << (text.empty() ? marker_text(pid, nonce) : text);
  return session;
}

TEST(OwnerTest, ReadOwner) {
  TempFolder tmp;
  const auto s = make_session(tmp.path(), 42, 7, "ZELVO-SCRATCH-1\r\n42\r\n7\r\n");
  EXPECT_EQ(read_owner(s), 42u);

  const auto big = make_session(tmp.path(), 43, 7, "ZELVO-SCRATCH-1\n43\n" + std::string(237, '0') + "7");
  EXPECT_EQ(std::filesystem::file_size(big / ".zelvo-owner"), 257u);
  EXPECT_FALSE(read_owner(big));
  const auto just = make_session(tmp.path(), 44, 7, "ZELVO-SCRATCH-1\n44\n0000" + std::string(256 - 24, '0') + "7");
  EXPECT_EQ(std::filesystem::file_size(just / ".zelvo-owner"), 256u);
  EXPECT_EQ(read_owner(just), 44u);

  const auto bad_utf8 = make_session(tmp.path(), 45, 7, "ZELVO-SCRATCH-1\n45\n7\n\xff");
  EXPECT_FALSE(read_owner(bad_utf8));

  // A marker that is a link to a valid marker is not a marker.
  const auto linked = tmp.path() / session_folder_name(46, 7);
  std::filesystem::create_directory(linked);
  std::ofstream(tmp.path() / "elsewhere") << marker_text(46, 7);
  std::filesystem::create_symlink(tmp.path() / "elsewhere", linked / ".zelvo-owner");
  EXPECT_FALSE(read_owner(linked));
  // Nor is a session folder that is a link.
  std::filesystem::create_directory_symlink(s, tmp.path() / session_folder_name(42, 8));
  EXPECT_FALSE(read_owner(tmp.path() / session_folder_name(42, 8)));
  EXPECT_FALSE(read_owner(tmp.path() / "missing"));
}

TEST(OwnerTest, LockOwner) {
  TempFolder tmp;
  const auto s = make_session(tmp.path(), kDeadPid, 7);
  auto first = lock_owner(s);
  ASSERT_TRUE(first) << first.error().message();
  auto second = lock_owner(s);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "scratch session is in use or cannot be locked");
  first->close();
  EXPECT_TRUE(lock_owner(s));

  const auto invalid = make_session(tmp.path(), 9, 9, "garbage");
  EXPECT_EQ(lock_owner(invalid).error().text(), "scratch ownership marker is invalid");

  // A marker rewritten under an open lock no longer matches its folder.
  auto lock = lock_owner(s);
  ASSERT_TRUE(lock);
  EXPECT_TRUE(read_locked_owner(s, *lock));
  std::ofstream(s / ".zelvo-owner", std::ios::binary | std::ios::trunc) << marker_text(kDeadPid, 8);
  EXPECT_FALSE(read_locked_owner(s, *lock));
  EXPECT_EQ(remove_owned_dir(s, *lock).error().text(), "scratch ownership marker is invalid");
  EXPECT_TRUE(std::filesystem::exists(s));
}

TEST(OwnerTest, RemoveOwnedDirChecksEveryEntryFirst) {
  struct Case {
    const char* name;
    void (*add)(const std::filesystem::path& session);
  };
  const Case cases[] = {
      {"other file", [](const std::filesystem::path& s) { std::ofstream(s / "notes.txt") << "x"; }},
      {"sub-folder", [](const std::filesystem::path& s) { std::filesystem::create_directory(s / "tile-1-1.block.d"); }},
      {"folder named like a block", [](const std::filesystem::path& s) { std::filesystem::create_directory(s / "tile-2-2.block"); }},
      {"link", [](const std::filesystem::path& s) { std::filesystem::create_symlink("/etc/hostname", s / "tile-3-3.block"); }},
      {"empty block number", [](const std::filesystem::path& s) { std::ofstream(s / "tile-.block") << "x"; }},
      {"fifo", [](const std::filesystem::path& s) { ::mkfifo((s / "tile-4-4.part").c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    const auto s = make_session(tmp.path(), kDeadPid, 7);
    std::ofstream(s / "tile-1-2.block") << "block";
    c.add(s);
    auto lock = lock_owner(s);
    ASSERT_TRUE(lock) << c.name;
    const auto removed = remove_owned_dir(s, *lock);
    ASSERT_FALSE(removed) << c.name;
    EXPECT_EQ(removed.error().text(), "scratch directory contains an unowned entry") << c.name;
    EXPECT_TRUE(std::filesystem::exists(s / "tile-1-2.block")) << c.name;  // nothing deleted
    EXPECT_TRUE(std::filesystem::exists(s / ".zelvo-owner")) << c.name;
  }

  TempFolder tmp;
  const auto s = make_session(tmp.path(), kDeadPid, 7);
  for (const char* name : {"tile-1-2.block", "tile-3-4.part", "tile-5.block"}) std::ofstream(s / name) << "b";
  auto lock = lock_owner(s);
  ASSERT_TRUE(lock);
  ASSERT_TRUE(remove_owned_dir(s, *lock));
  EXPECT_FALSE(std::filesystem::exists(s));
}

TEST(OwnerTest, RemoveOwnedDirRefusesFilesOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give a file away (root)";
  TempFolder tmp;
  const auto s = make_session(tmp.path(), kDeadPid, 7);
  std::ofstream(s / "tile-1-2.block") << "b";
  ASSERT_EQ(::chown((s / "tile-1-2.block").c_str(), 65534, 65534), 0);
  auto lock = lock_owner(s);
  ASSERT_TRUE(lock);
  EXPECT_EQ(remove_owned_dir(s, *lock).error().text(), "scratch directory contains an unowned entry");
  EXPECT_TRUE(std::filesystem::exists(s / "tile-1-2.block"));
}

TEST(OwnerTest, CleanupStaleRemovesOnlyEndedUnlockedSessions) {
  TempFolder tmp;
  EnvVar user("USERNAME", "tester");
  const auto chosen = tmp.path() / "chosen";
  const auto root = user_root(chosen);
  std::filesystem::create_directories(root);
  ::chmod(root.c_str(), 0700);

  const auto own = make_session(root, static_cast<std::uint32_t>(::getpid()), 1);
  const auto live = make_session(root, kLivePid, 2);
  const auto dead = make_session(root, kDeadPid, 3);
  std::ofstream(dead / "tile-9-9.block") << "b";
  const auto locked = make_session(root, kDeadPid, 4);
  const auto dirty = make_session(root, kDeadPid, 5);
  std::ofstream(dirty / "keep.txt") << "mine";
  const auto invalid = make_session(root, kDeadPid, 6, "ZELVO-SCRATCH-1\n1\n6\n");
  std::ofstream(root / "stray-file") << "x";

  auto held = lock_owner(locked);
  ASSERT_TRUE(held);
  const auto removed = cleanup_stale(chosen);
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ(*removed, 1u);
  EXPECT_FALSE(std::filesystem::exists(dead));
  for (const auto& kept : {own, live, locked, dirty, invalid, root / "stray-file"}) {
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  }
  held->close();
  EXPECT_EQ(*cleanup_stale(chosen), 1u);  // the unlocked one goes now
  EXPECT_FALSE(std::filesystem::exists(locked));
  EXPECT_EQ(*cleanup_stale(tmp.path() / "nothing-here"), 0u);
}

}  // namespace
}  // namespace zelvo_scratch::files
