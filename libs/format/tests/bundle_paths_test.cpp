#include "libs/format/store/bundle_paths.hpp"
#include "libs/format/store/cleanup.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marblewick_format::store {
namespace {

namespace fs = std::filesystem;
using marblewick_testing::TempFolder;

const std::string kObject = std::string(64, 'c') + ".zst";

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

std::string outcome(const std::expected<void, FormatError>& result) {
  return result ? std::string("ok") : result.error().message();
}

// A bundle with its three folders, a stray folder, and links to a folder
// and a file outside it.
struct Bundle {
  TempFolder temp;
  fs::path root;
  fs::path outside;

  Bundle() {
    outside = temp.path() / "outside";
    root = fs::canonical(temp.path()) / "doc.mwick";
    fs::create_directories(outside);
    for (const char* sub : {"tiles", "blobs", "composite", "other", "tiles/deeper"}) {
      fs::create_directories(root / sub);
    }
    touch(outside / "file");
    touch(root / "thumb.png");
    touch(root / "tiles" / kObject);
    fs::create_symlink(outside / "file", root / "blobs" / kObject);
    fs::create_directory(root / "composite" / "preview.png");
  }
};

TEST(BundlePaths, Checks) {
  Bundle b;
  const fs::path& r = b.root;
  const std::string file_refusal = " is a symlink or not a regular file";
  struct Case {
    fs::path path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {r / "manifest.json", "ok"},
      {r / "thumb.png", "ok"},
      {r / "tiles" / kObject, "ok"},
      {r / "blobs" / "missing.zst", "ok"},
      {r / "tiles" / "deeper" / "x", "I/O: refusing directory bundle save: " +
                                         (r / "tiles" / "deeper" / "x").string() + file_refusal},
      {r / "other" / "x",
       "I/O: refusing directory bundle save: " + (r / "other" / "x").string() + file_refusal},
      {r / "tiles" / ".." / "x", "I/O: refusing directory bundle save: " +
                                     (r / "tiles" / ".." / "x").string() + file_refusal},
      {r / "blobs" / kObject,
       "I/O: refusing directory bundle save: " + (r / "blobs" / kObject).string() + file_refusal},
      {r / "composite" / "preview.png",
       "I/O: refusing directory bundle save: " + (r / "composite" / "preview.png").string() +
           file_refusal},
      {r / "tiles/",
       "I/O: refusing directory bundle save: " + (r / "tiles/").string() + file_refusal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(validate_bundle_file(r, c.path)), c.expected) << c.path;
  }

  // A managed folder reached through a link.
  fs::remove_all(r / "tiles");
  fs::create_directory_symlink(b.outside, r / "tiles");
  EXPECT_EQ(outcome(validate_bundle_file(r, r / "tiles" / kObject)),
            "I/O: refusing directory bundle save: " + (r / "tiles").string() +
                " is a symlink or not a directory");
  EXPECT_EQ(plain_directory_or_missing(r / "tiles").error().os_error()->kind(),
            marblewick_base::files::OsErrorKind::InvalidData);
  EXPECT_EQ(outcome(plain_directory_or_missing(r / "nothing")), "ok");
  EXPECT_EQ(outcome(plain_file_or_missing(r / "nothing")), "ok");
}

TEST(BundlePaths, ObjectFileNames) {
  EXPECT_TRUE(is_object_file_name(kObject));
  EXPECT_TRUE(is_object_file_name(std::string(32, '0') + std::string(32, 'f') + ".zst"));
  EXPECT_FALSE(is_object_file_name(std::string(64, 'C') + ".zst"));
  EXPECT_FALSE(is_object_file_name(std::string(63, 'c') + ".zst"));
  EXPECT_FALSE(is_object_file_name(std::string(64, 'c') + ".zsx"));
  EXPECT_FALSE(is_object_file_name(std::string(64, 'c') + ".zst.tmp"));
}

TEST(BundleCleanup, RemovesManagedFilesThroughHandles) {
  Bundle b;
  const fs::path& r = b.root;
  fs::remove(r / "composite" / "preview.png");
  touch(r / "composite" / "preview.png");
  const std::string upper = std::string(64, 'C') + ".zst";
  touch(r / "tiles" / upper);
  touch(r / "tiles" / "notes.txt");
  auto gc = BundleGc::open(r);
  ASSERT_TRUE(gc.has_value()) << gc.error().message();

  EXPECT_EQ(outcome(remove_bundle_file(r, r / "tiles" / kObject, *gc)), "ok");
  EXPECT_EQ(outcome(remove_bundle_file(r, r / "thumb.png", *gc)), "ok");
  EXPECT_EQ(outcome(remove_bundle_file(r, r / "composite" / "preview.png", *gc)), "ok");
  EXPECT_FALSE(fs::exists(r / "tiles" / kObject));
  EXPECT_FALSE(fs::exists(r / "thumb.png"));
  EXPECT_FALSE(fs::exists(r / "composite" / "preview.png"));

  EXPECT_EQ(outcome(remove_bundle_file(r, r / "tiles" / upper, *gc)),
            "unsupported .mwick feature: invalid bundle cleanup target: tiles/" + upper);
  EXPECT_EQ(outcome(remove_bundle_file(r, r / "tiles" / "notes.txt", *gc)),
            "unsupported .mwick feature: invalid bundle cleanup target: tiles/notes.txt");
  EXPECT_EQ(outcome(remove_bundle_file(r, r / "manifest.json", *gc)),
            "unsupported .mwick feature: invalid bundle cleanup target: manifest.json");
  EXPECT_TRUE(fs::exists(r / "tiles" / upper));
  EXPECT_TRUE(fs::exists(r / "tiles" / "notes.txt"));
  // A missing file is the system's error.
  EXPECT_EQ(remove_bundle_file(r, r / "thumb.png", *gc).error().os_error()->raw_os_error(), ENOENT);
  // An object file that became a link is refused by the path check.
  EXPECT_NE(outcome(remove_bundle_file(r, r / "blobs" / kObject, *gc)).find("is a symlink"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(b.outside / "file"));
}

TEST(BundleCleanup, HandlesStayOnTheFolderTheyOpened) {
  Bundle b;
  const fs::path& r = b.root;
  auto gc = BundleGc::open(r);
  ASSERT_TRUE(gc.has_value());
  // "tiles" swapped for a link to a folder outside between opening and
  // removing: the path check refuses it, and the handle still names the
  // moved-away folder.
  fs::rename(r / "tiles", b.temp.path() / "old-tiles");
  fs::create_directory_symlink(b.outside, r / "tiles");
  touch(b.outside / kObject);
  EXPECT_FALSE(remove_bundle_file(r, r / "tiles" / kObject, *gc).has_value());
  EXPECT_TRUE(fs::exists(b.outside / kObject));
  EXPECT_EQ(::unlinkat(gc->tiles().fd(), kObject.c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(b.temp.path() / "old-tiles" / kObject));
}

TEST(BundleCleanup, HandlesNeedNoPermissionOnTheFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  Bundle b;
  ASSERT_EQ(::chmod((b.root / "blobs").c_str(), 0300), 0);
  auto gc = BundleGc::open(b.root);
  EXPECT_TRUE(gc.has_value());
  ::chmod((b.root / "blobs").c_str(), 0700);
}

TEST(BundleCleanup, OpenFailsOnALinkedFolder) {
  Bundle b;
  fs::remove_all(b.root / "composite");
  fs::create_directory_symlink(b.outside, b.root / "composite");
  const auto gc = BundleGc::open(b.root);
  ASSERT_FALSE(gc.has_value());
  EXPECT_EQ(gc.error().os_error()->raw_os_error(), ENOTDIR);
}

TEST(RemoveTree, RemovesEverythingButFollowsNoLink) {
  TempFolder temp;
  const fs::path top = temp.path() / "entry.mwick";
  fs::create_directories(top / "tiles" / "a" / "b");
  fs::create_directories(temp.path() / "keep");
  touch(temp.path() / "keep" / "file");
  touch(top / "manifest.json");
  touch(top / "tiles" / "a" / "b" / "c");
  fs::create_directory_symlink(temp.path() / "keep", top / "tiles" / "link");
  auto folder = marblewick_base::files::open_folder(temp.path());
  ASSERT_TRUE(folder.has_value());

  EXPECT_EQ(outcome(remove_tree_at(folder->get(), "entry.mwick")), "ok");
  EXPECT_FALSE(fs::exists(top));
  EXPECT_TRUE(fs::exists(temp.path() / "keep" / "file"));
  EXPECT_EQ(outcome(remove_tree_at(folder->get(), "entry.mwick")), "ok") << "nothing there";

  // A link in the entry's place is removed as itself.
  fs::create_directory_symlink(temp.path() / "keep", top);
  EXPECT_EQ(outcome(remove_tree_at(folder->get(), "entry.mwick")), "ok");
  EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
  EXPECT_TRUE(fs::exists(temp.path() / "keep" / "file"));
  EXPECT_FALSE(remove_tree_at(folder->get(), "../x").has_value());
  EXPECT_FALSE(remove_tree_at(folder->get(), "..").has_value());
}

}  // namespace
}  // namespace marblewick_format::store
