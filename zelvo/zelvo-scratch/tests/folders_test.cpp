#include "zelvo/zelvo-scratch/src/files/folders.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/files/disks.hpp"
#include "zelvo/zelvo-scratch/src/files/owner.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"

namespace zelvo_scratch::files {
namespace {

using marblewick_testing::EnvVar;
using marblewick_testing::TempFolder;

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FoldersTest, TempFolderIsPerUserCache) {
  EnvVar tmpdir("TMPDIR", "/var/tmp");
  {
    EnvVar cache("XDG_CACHE_HOME", "/srv/cache");
    EXPECT_EQ(temp_folder(), "/srv/cache");
  }
  {
    EnvVar cache("XDG_CACHE_HOME", "relative/cache");  // ignored, as the XDG rules say
    EnvVar home("HOME", "/home/ann");
    EXPECT_EQ(temp_folder(), "/home/ann/.cache");
  }
  EnvVar cache("XDG_CACHE_HOME", std::nullopt);
  EnvVar home("HOME", "/home/bob");
  EXPECT_EQ(temp_folder(), "/home/bob/.cache");
}

TEST(FoldersTest, Resolve) {
  TempFolder tmp;
  EnvVar cache("XDG_CACHE_HOME", tmp.path().string());
  const std::string f = paths::named_folder_name();
  install_published_disks({[] {
                             DiskInfo vol;
                             vol.mount = "/mnt/vol";
                             return std::vector<DiskInfo>{vol};
                           },
                           [] { return true; }});
  struct Case {
    std::filesystem::path location;
    std::filesystem::path base;
  };
  const Case cases[] = {
      {"", tmp.path() / f},
      {"(system temp)", tmp.path() / f},
      {"/", std::filesystem::path("/") / f},
      {"/mnt/vol", std::filesystem::path("/mnt/vol") / f},
      {"/mnt/vol/", std::filesystem::path("/mnt/vol/") / f},
      {"/mnt/vol/pictures", "/mnt/vol/pictures"},
      {"/srv/scratch", "/srv/scratch"},
      {R"(D:\)", std::filesystem::path(R"(D:\)") / f},
      {R"(D:\Work)", R"(D:\Work)"},
      {R"(\\?\E:\)", std::filesystem::path(R"(E:\)") / f},
      {R"(\\server\share)", R"(\\server\share)"},
      {"rel/dir", std::filesystem::current_path() / "rel/dir"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.location), c.base) << c.location;
  install_published_disks({});
}

TEST(FoldersTest, UserName) {
  struct Case {
    std::optional<std::string> username, user;
    std::string name;
  };
  const Case cases[] = {
      {"ann", "bob", "ann"},
      {std::nullopt, "bob", "bob"},
      {std::nullopt, std::nullopt, "user"},
      {"", "bob", ""},
      {"Zoë Ann-Ω1", std::nullopt, "Zo__Ann-_1"},
      {"a/../b\xff", std::nullopt, "a____b_"},
      {std::string(100, 'x'), std::nullopt, std::string(64, 'x')},
  };
  for (const Case& c : cases) {
    EnvVar a("USERNAME", c.username), b("USER", c.user);
    EXPECT_EQ(user_name(), c.name);
  }
  EnvVar a("USERNAME", "ann");
  EXPECT_EQ(user_root("/srv/base"), "/srv/base/zelvo-scratch-ann");
}

TEST(FoldersTest, PrivateDir) {
  TempFolder tmp;
  const auto made = tmp.path() / "made";
  ASSERT_TRUE(private_dir(made));
  EXPECT_EQ(mode_of(made), 0700u);

  const auto open = tmp.path() / "open";
  std::filesystem::create_directory(open);
  ::chmod(open.c_str(), 0755);
  ASSERT_TRUE(private_dir(open));
  EXPECT_EQ(mode_of(open), 0700u);

  std::ofstream(tmp.path() / "file") << "x";
  std::filesystem::create_directory_symlink(open, tmp.path() / "link");
  for (const char* name : {"file", "link"}) {
    const auto result = private_dir(tmp.path() / name);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().text(), "unsafe scratch directory: " + (tmp.path() / name).string());
  }
  const auto deep = private_dir(tmp.path() / "no" / "parents");
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind(), Error::Kind::Io);
}

TEST(FoldersTest, PrivateDirRefusesAnotherUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give a folder away (root)";
  TempFolder tmp;
  const auto theirs = tmp.path() / "theirs";
  std::filesystem::create_directory(theirs);
  ::chmod(theirs.c_str(), 0755);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_EQ(private_dir(theirs).error().text(), "scratch directory belongs to another user");
  EXPECT_EQ(mode_of(theirs), 0755u);
}

TEST(FoldersTest, EnsureBase) {
  TempFolder tmp;
  const auto chosen = tmp.path() / "chosen";
  std::filesystem::create_directory(chosen);
  ::chmod(chosen.c_str(), 0755);
  ASSERT_TRUE(ensure_base(chosen));
  EXPECT_EQ(mode_of(chosen), 0755u);  // a folder the user chose keeps its bits

  const auto named = tmp.path() / paths::named_folder_name();
  std::filesystem::create_directory(named);
  ::chmod(named.c_str(), 0755);
  take_named_folders();
  ASSERT_TRUE(ensure_base(named));
  ASSERT_TRUE(ensure_base(named));
  EXPECT_EQ(mode_of(named), 0700u);
  EXPECT_EQ(take_named_folders(), std::vector<std::filesystem::path>{named});
  EXPECT_TRUE(take_named_folders().empty());

  std::filesystem::create_directory_symlink(chosen, tmp.path() / "link");
  const auto linked = ensure_base(tmp.path() / "link");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text(), (tmp.path() / "link").string() + " is not a local directory");
}

TEST(FoldersTest, PrepareRefusesSyncedTempFolder) {
  TempFolder tmp;
  EnvVar d("DROPBOX", std::nullopt);
  {
    EnvVar cache("XDG_CACHE_HOME", (tmp.path() / "Dropbox" / "cache").string());
    const auto result = prepare_scratch_folder("(system temp)");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(),
              "the system temporary folder is synchronized to cloud storage. Choose another local "
              "scratch disk in Performance preferences.");
  }
  // A fresh account: the cache folder is made (0700) on the way.
  EnvVar cache("XDG_CACHE_HOME", (tmp.path() / "home" / ".cache").string());
  const auto base = prepare_scratch_folder("");
  ASSERT_TRUE(base) << base.error().message();
  EXPECT_EQ(*base, tmp.path() / "home" / ".cache" / paths::named_folder_name());
  EXPECT_EQ(mode_of(tmp.path() / "home" / ".cache"), 0700u);
  EXPECT_EQ(mode_of(*base), 0700u);
}

TEST(FoldersTest, Nonces) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto n = next_nonce();
    EXPECT_NE(n, 0u);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(FoldersTest, SessionLifecycle) {
  TempFolder tmp;
  EnvVar cache("XDG_CACHE_HOME", tmp.path().string());
  EnvVar user("USERNAME", "tester");
  const auto base = tmp.path() / paths::named_folder_name();
  const auto root = base / "zelvo-scratch-tester";
  std::filesystem::path session;
  {
    const auto creations = IO_CREATIONS.load();
    const auto flushes = IO_FLUSHES.load();
    auto disk = open_session("(system temp)", 1234, true);
    ASSERT_TRUE(disk) << disk.error().message();
    EXPECT_EQ(IO_CREATIONS.load(), creations + 1);
    EXPECT_EQ(IO_FLUSHES.load(), flushes + 1);
    session = (*disk)->session;
    EXPECT_EQ((*disk)->base, base);
    EXPECT_EQ((*disk)->limit, 1234u);
    EXPECT_EQ((*disk)->held.load(), 0u);
    EXPECT_EQ(session.parent_path(), root);
    EXPECT_EQ(mode_of(base), 0700u);
    EXPECT_EQ(mode_of(root), 0700u);
    EXPECT_EQ(mode_of(session), 0700u);
    EXPECT_EQ(mode_of(session / ".zelvo-owner"), 0600u);
    EXPECT_EQ(read_owner(session), static_cast<std::uint32_t>(::getpid()));
    EXPECT_TRUE((*disk)->volume.starts_with("device:")) << (*disk)->volume;
    // Live: the marker is locked, and clean-up passes it by.
    EXPECT_EQ(lock_owner(session).error().text(), "scratch session is in use or cannot be locked");
    EXPECT_EQ(*cleanup_stale(""), 0u);
    std::ofstream(session / "tile-1-2.block") << "b";
  }
  // The last handle's end removes the session, the user root and the base.
  EXPECT_FALSE(std::filesystem::exists(session));
  EXPECT_FALSE(std::filesystem::exists(base));
}

TEST(FoldersTest, SessionKeepsForeignFilesAndChosenFolder) {
  TempFolder tmp;
  EnvVar user("USERNAME", "tester");
  const auto chosen = tmp.path() / "chosen";
  EXPECT_EQ(open_session(chosen, std::nullopt, true).error().text(),
            chosen.string() + " is not a local directory");
  std::filesystem::create_directory(chosen);
  std::filesystem::path session;
  {
    auto disk = open_session(chosen, std::nullopt, true);
    ASSERT_TRUE(disk) << disk.error().message();
    session = (*disk)->session;
    std::ofstream(session / "mine.txt") << "x";
  }
  EXPECT_TRUE(std::filesystem::exists(session / "mine.txt"));
  EXPECT_TRUE(std::filesystem::exists(chosen));
}

TEST(FoldersTest, SessionOnLinkedFolderIsRefused) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp.path() / "real");
  std::filesystem::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  const auto disk = open_session(tmp.path() / "link", std::nullopt, true);
  ASSERT_FALSE(disk);
  const std::string shown = (tmp.path() / "link").string();
  EXPECT_EQ(disk.error().text(),
            shown + ": Scratch disk is unavailable: " + shown +
                " is not a local directory. Reconnect the disk or choose another disk.");
}

TEST(FoldersTest, RemoveEmptyBaseOnlyTouchesNamedFolders) {
  TempFolder tmp;
  EnvVar user("USERNAME", "tester");
  const auto chosen = tmp.path() / "chosen";
  std::filesystem::create_directories(user_root(chosen));
  remove_empty_base(chosen);
  EXPECT_TRUE(std::filesystem::exists(user_root(chosen)));

  const auto named = tmp.path() / paths::named_folder_name();
  std::filesystem::create_directories(user_root(named));
  std::ofstream(named / "other") << "x";
  remove_empty_base(named);
  EXPECT_FALSE(std::filesystem::exists(user_root(named)));
  EXPECT_TRUE(std::filesystem::exists(named));  // not empty
}

}  // namespace
}  // namespace zelvo_scratch::files
