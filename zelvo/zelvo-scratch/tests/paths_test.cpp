#include "zelvo/zelvo-scratch/src/paths/identity.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/eventually.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/files/synced.hpp"
#include "zelvo/zelvo-scratch/src/paths/open_folder.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"

namespace zelvo_scratch::paths {
namespace {

using marblewick_testing::EnvVar;
using marblewick_testing::TempFolder;

TEST(PathsTest, DisplayAndLexicalIdentity) {
  struct Case {
    const char* path;
    const char* display;
    const char* identity;
  };
  const Case cases[] = {
      {R"(\\?\UNC\Server\Share\X)", R"(\\Server\Share\X)", "//server/share/x"},
      {R"(\\?\C:\Users\Ann)", R"(C:\Users\Ann)", "c:/users/ann"},
      {R"(D:\Ärger\ΣΑΣ)", R"(D:\Ärger\ΣΑΣ)", "d:/ärger/σας"},
      {"z:", "z:", "z:"},
      {"/Home/Ann", "/Home/Ann", "/Home/Ann"},  // ordinary paths keep their case
      {R"(a\B)", R"(a\B)", R"(a\B)"},
      {"1:/X", "1:/X", "1:/X"},
      {"C", "C", "C"},
      {"\\\\?\\UNC\\\xff", "\\\\?\\UNC\\\xff", "\\\\?\\UNC\\\xff"},  // not UTF-8: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_path(c.path).native(), c.display) << c.path;
    EXPECT_EQ(lexical_identity(c.path), c.identity) << c.path;
  }
}

TEST(PathsTest, PathIdentityResolvesLinks) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp.path() / "real");
  std::filesystem::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  const std::string real = path_identity(tmp.path() / "real");
  EXPECT_EQ(path_identity(tmp.path() / "link"), real);
  EXPECT_EQ(path_identity(tmp.path() / "link" / ".." / "real"), real);
  EXPECT_EQ(path_identity("/no/such/Folder"), "/no/such/Folder");  // as passed
}

TEST(PathsTest, MatchDepth) {
  struct Case {
    const char* path;
    const char* folder;
    std::optional<std::size_t> depth;
  };
  const Case cases[] = {
      {"/mnt/data/x/y", "/mnt/data", 3},
      {"/mnt/data", "/mnt/data/", 3},
      {"/mnt//data/./x", "/mnt/data", 3},
      {"/mnt/datastore/x", "/mnt/data", std::nullopt},
      {"/home/a", "/", 1},
      {"/home/a", "/home/a/b", std::nullopt},
      {"relative/a", "/relative", std::nullopt},
      {R"(C:\Users\Ann\Pictures)", "c:/users/ANN", 3},
      {"/Home/ann", "/home", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lexical_match_depth(c.path, c.folder), c.depth) << c.path;

  TempFolder tmp;
  std::filesystem::create_directories(tmp.path() / "real" / "in");
  std::filesystem::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  const auto depth = volume_match_depth(tmp.path() / "link" / "in", tmp.path() / "real");
  ASSERT_TRUE(depth);
  EXPECT_EQ(*depth, components(path_identity(tmp.path() / "real").c_str()).size());
  EXPECT_FALSE(lexical_match_depth(tmp.path() / "link" / "in", tmp.path() / "real"));
}

TEST(PathsTest, MeansSystemTemp) {
  EXPECT_TRUE(means_system_temp(""));
  EXPECT_TRUE(means_system_temp("(system temp)"));
  EXPECT_TRUE(means_system_temp("(system temp)/"));
  EXPECT_FALSE(means_system_temp("(System Temp)"));
  EXPECT_FALSE(means_system_temp("/tmp"));
}

// The product name is process-wide and set once, so one test walks through
// its whole life, in a freshly started child process (the threadsafe style
// starts the program anew rather than forking this process, which may have
// set the name already when tests repeat).
TEST(PathsTest, ProductNameIsSetOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto walk = [] {
    EXPECT_EQ(product_name(), "Zelvo");
    EXPECT_EQ(named_folder_name(), "Zelvo Scratch");
    for (const char* bad : {"", "   ", "Zel\tvo", "a/b", "a\\b", "a:b", "a<b", "a>b", "a\"b", "a|b",
                            "a?b", "a*b", "a\x7f", "a\xc2\x85", "\xe3\x80\x80", "bad\xff"}) {
      const auto result = set_product_name(bad);
      ASSERT_FALSE(result) << bad;
      EXPECT_EQ(result.error().message(),
                "Scratch disk is unavailable: invalid scratch product name. Reconnect the disk or "
                "choose another disk.");
    }
    EXPECT_EQ(product_name(), "Zelvo");
    EXPECT_TRUE(set_product_name(" Zelvo Vurer "));
    EXPECT_TRUE(set_product_name(" Zelvo Vurer "));
    const auto again = set_product_name("Zelvo Vurer");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), "scratch product name was already configured");
    EXPECT_EQ(product_name(), " Zelvo Vurer ");
  };
  EXPECT_EXIT(
      {
        walk();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PathsTest, CloudFolders) {
  EnvVar a("OneDrive", std::nullopt), b("OneDriveConsumer", std::nullopt),
      c("OneDriveCommercial", std::nullopt), d("DROPBOX", std::nullopt),
      e("GOOGLE_DRIVE", std::nullopt);
  struct Case {
    const char* path;
    bool synced;
  };
  const Case cases[] = {
      {"/home/ann/Dropbox/scratch", true},
      {"/home/ann/DROPBOX", true},
      {"/home/ann/Dropbox2/scratch", false},
      {"/home/ann/MyDropbox", false},
      {"/home/ann/OneDrive - Contoso/x", true},
      {"/home/ann/onedrivestuff", true},
      {"/home/ann/Google Drive/x", true},
      {"/home/ann/googledrive", true},
      {"/home/ann/Google Drive - ann@example.com", true},
      {"/home/ann/Google Drive-x", false},
      {"/home/ann/Pictures", false},
      {R"(C:\Users\Ann\OneDrive\Scratch)", true},
  };
  for (const Case& k : cases) EXPECT_EQ(files::is_synced_path_lexical(k.path), k.synced) << k.path;

  EnvVar empty("OneDrive", "");
  EXPECT_FALSE(files::is_synced_path_lexical("/srv/sync/x"));
  for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial", "DROPBOX", "GOOGLE_DRIVE"}) {
    EnvVar set(name, "/srv/sync");
    EXPECT_TRUE(files::is_synced_path_lexical("/srv/sync/x")) << name;
    EXPECT_TRUE(files::is_synced_path_lexical("/srv/sync")) << name;
    EXPECT_FALSE(files::is_synced_path_lexical("/srv/synced")) << name;
  }
  {
    EnvVar set("DROPBOX", "/home/ann");
    EXPECT_TRUE(files::is_synced_path_lexical("/home/ann/Dropbox2/scratch"));
  }
  // The locations meaning the temp folder test the folder they stand for.
  TempFolder tmp;
  EnvVar cache("XDG_CACHE_HOME", (tmp.path() / "Dropbox" / "cache").string());
  EXPECT_TRUE(files::is_synced_path_lexical(""));
  EXPECT_TRUE(files::is_synced_path_lexical("(system temp)"));
}

TEST(PathsTest, CloudFolderThroughLinks) {
  EnvVar d("DROPBOX", std::nullopt);
  TempFolder tmp;
  std::filesystem::create_directories(tmp.path() / "Dropbox" / "work");
  std::filesystem::create_directory_symlink(tmp.path() / "Dropbox" / "work", tmp.path() / "fast");
  EXPECT_FALSE(files::is_synced_path_lexical(tmp.path() / "fast" / "scratch"));
  // "scratch" does not exist: its nearest existing ancestor resolves.
  EXPECT_TRUE(files::is_synced_path(tmp.path() / "fast" / "scratch"));
  EXPECT_FALSE(files::is_synced_path(tmp.path() / "slow" / "scratch"));
}

TEST(PathsTest, OpenFolderCommand) {
  EXPECT_EQ(open_folder_command("/srv/My Scratch"), (Command{"xdg-open", {"/srv/My Scratch"}}));
  EXPECT_EQ(open_folder_command("-rf"),
            (Command{"xdg-open", {(std::filesystem::current_path() / "-rf").string()}}));
}

TEST(PathsTest, FindProgramSkipsRelativeEntries) {
  TempFolder tmp;
  const auto bin = tmp.path() / "bin";
  std::filesystem::create_directory(bin);
  std::ofstream(bin / "tool") << "#!/bin/sh\n";
  std::filesystem::permissions(bin / "tool", std::filesystem::perms::owner_all);
  std::ofstream(bin / "plain") << "x";
  const std::string list = ":.:bin:" + bin.string();
  EXPECT_EQ(find_program("tool", list), bin / "tool");
  EXPECT_FALSE(find_program("plain", list));  // not executable
  {
    // Only the relative entries would find it.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    EXPECT_FALSE(find_program("tool", ":.:bin"));
    std::filesystem::current_path(cwd);
  }
  EXPECT_EQ(find_program((bin / "tool").string(), ""), bin / "tool");
  EXPECT_FALSE(find_program("bin/tool", list));
}

TEST(PathsTest, StartDetachedRunsWithSessionEnvironmentOnly) {
  TempFolder tmp;
  EnvVar secret("ZELVO_TEST_SECRET", "hunter2");
  EnvVar path("PATH", "relative:/usr/bin:/bin");
  EnvVar lang("LANG", "C.UTF-8");
  const auto out = tmp.path() / "env.txt";
  // The shell here is the program under test's stand-in, not a way to run
  // the arguments: they are passed as a vector.
  ASSERT_TRUE(start_detached(Command{"sh", {"-c", "env > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out.string()}}));
  ASSERT_TRUE(marblewick_testing::eventually([&] { return std::filesystem::exists(out); }));
  std::ifstream in(out);
  const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(env.find("LANG=C.UTF-8\n"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH=/usr/bin:/bin\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("ZELVO_TEST_SECRET"), std::string::npos) << env;

  const auto missing = start_detached(Command{"zelvo-no-such-program", {}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().value(), ENOENT);
}

}  // namespace
}  // namespace zelvo_scratch::paths
