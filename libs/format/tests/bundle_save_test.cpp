#include "libs/doc/document.hpp"
#include "libs/format/store.hpp"
#include "libs/format/store/bundle_files.hpp"
#include "libs/format/store/compress.hpp"
#include "libs/format/tests/lock_holder.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace marblewick_format::store {
namespace {

namespace fs = std::filesystem;
using marblewick_testing::TempFolder;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct BundleRoot {
  TempFolder temp;
  fs::path root;
  BundleRoot() {
    root = fs::canonical(temp.path()) / "doc.mwick";
    for (const char* sub : {"tiles", "blobs", "composite"}) fs::create_directories(root / sub);
  }
};

TEST(BundleFiles, WriteReplacesThroughATemporaryFile) {
  BundleRoot b;
  const fs::path manifest = b.root / "manifest.json";
  ASSERT_TRUE(write_bundle_file(b.root, manifest, bytes_of("first")).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(manifest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new file is owner-only";
  ASSERT_EQ(::chmod(manifest.c_str(), 0640), 0);
  ASSERT_TRUE(write_bundle_file(b.root, manifest, bytes_of("second")).has_value());
  EXPECT_EQ(read_text(manifest), "second");
  ASSERT_EQ(::stat(manifest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's bits are kept";
  EXPECT_EQ(names_in(b.root),
            (std::vector<std::string>{"blobs", "composite", "manifest.json", "tiles"}))
      << "no temporary file is left";

  const auto refused = write_bundle_file(b.root, b.root / "other" / "x", bytes_of("x"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "I/O: refusing directory bundle save: " + (b.root / "other" / "x").string() +
                " is a symlink or not a regular file");
}

TEST(BundleFiles, Signatures) {
  BundleRoot b;
  const fs::path file = b.root / "thumb.png";
  EXPECT_EQ(path_signature(file).value(), std::nullopt);
  ASSERT_TRUE(write_bundle_file(b.root, file, bytes_of("12345")).has_value());
  const auto first = path_signature(file).value();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 5u);
  const timespec times[2] = {{0, UTIME_OMIT}, {1000, 42}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const auto second = path_signature(file).value();
  EXPECT_EQ(second->mtime_sec, 1000);
  EXPECT_EQ(second->mtime_nsec, 42);
  EXPECT_NE(*first, *second);
  fs::create_symlink(file, b.root / "link.png");
  EXPECT_EQ(path_signature(b.root / "link.png").value()->size, file.string().size())
      << "a link's own metadata";
}

TEST(BundleFiles, ContentMatches) {
  const std::vector<std::uint8_t> raw = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto frame = compress_frame(raw);
  EXPECT_TRUE(content_matches(raw, frame));
  std::vector<std::uint8_t> other = raw;
  other[3] = 9;
  EXPECT_FALSE(content_matches(other, frame));
  EXPECT_FALSE(content_matches(std::vector<std::uint8_t>(raw.begin(), raw.end() - 1), frame));
  EXPECT_FALSE(content_matches(raw, std::vector<std::uint8_t>(frame.begin(), frame.end() - 1)));
  EXPECT_FALSE(content_matches(raw, raw));
}

TEST(BundleFiles, ConfirmFlushed) {
  BundleRoot b;
  EXPECT_TRUE(confirm_flushed(b.root / "tiles", b.root / "tiles").has_value());
  const auto missing = confirm_flushed(b.root / "gone", b.root / "gone" / "f");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(),
            "I/O: " + (b.root / "gone" / "f").string() +
                " was written, but its folder could not be flushed to disk, so the save may "
                "not survive a power loss or crash: No such file or directory (errno 2)");
}

TEST(BundleSave, LockedBundleWritesNothing) {
  TempFolder temp;
  const fs::path folder = temp.path() / "doc.mwick";
  fs::create_directories(folder);
  { std::ofstream(folder / "save.lock"); }
  testing::LockHolder holder(folder / "save.lock");
  if (!holder.held()) GTEST_SKIP() << "flock(1) is not available";

  MwickWriter writer;
  writer.set_lock_wait(std::chrono::milliseconds(200));
  const auto doc = marblewick_doc::Document::new_("Locked", 8, 8, marblewick_color::ColorMode::Rgb,
                                                  marblewick_color::SampleType::U8);
  const auto start = std::chrono::steady_clock::now();
  const auto saved = writer.save_dir_with(doc, folder, SaveOptions{});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "I/O: another save of " + fs::canonical(folder).string() +
                                         " is in progress; nothing was written");
  EXPECT_EQ(saved.error().os_error()->kind(), marblewick_base::files::OsErrorKind::WouldBlock);
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"blobs", "composite", "save.lock", "tiles"}));
  EXPECT_TRUE(fs::is_empty(folder / "tiles"));
  EXPECT_TRUE(fs::is_empty(folder / "blobs"));
  EXPECT_TRUE(fs::is_empty(folder / "composite"));
}

TEST(BundleSave, RefusesLinkedPlaces) {
  TempFolder temp;
  const fs::path outside = temp.path() / "outside";
  fs::create_directories(outside);
  MwickWriter writer;
  const auto doc = marblewick_doc::Document::new_("Links", 8, 8, marblewick_color::ColorMode::Rgb,
                                                  marblewick_color::SampleType::U8);

  // "tiles" a link to a folder elsewhere.
  const fs::path linked = temp.path() / "linked.mwick";
  fs::create_directories(linked);
  fs::create_directory_symlink(outside, linked / "tiles");
  auto saved = writer.save_dir_with(doc, linked, SaveOptions{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(),
            "I/O: refusing directory bundle save: " + (fs::canonical(linked) / "tiles").string() +
                " is a symlink or not a directory");

  // An object file that is a link.
  const fs::path object_link = temp.path() / "object.mwick";
  fs::create_directories(object_link / "blobs");
  const std::string name = std::string(64, 'a') + ".zst";
  fs::create_symlink(outside, object_link / "blobs" / name);
  saved = writer.save_dir_with(doc, object_link, SaveOptions{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "I/O: refusing directory bundle save: " +
                                         (fs::canonical(object_link) / "blobs" / name).string() +
                                         " is a symlink or not a regular file");
  EXPECT_FALSE(fs::exists(object_link / "manifest.json"));

  // "save.lock" a link: refused, never followed.
  const fs::path lock_link = temp.path() / "lock.mwick";
  fs::create_directories(lock_link);
  fs::create_symlink(outside / "target", lock_link / "save.lock");
  saved = writer.save_dir_with(doc, lock_link, SaveOptions{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().message().find("is a symlink or not a regular file"), std::string::npos);
  EXPECT_FALSE(fs::exists(outside / "target"));
}

}  // namespace
}  // namespace marblewick_format::store
