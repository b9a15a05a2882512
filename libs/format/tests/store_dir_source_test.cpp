#include "libs/format/store.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(StoreDirSource, ReadsEntriesBeneathTheFolder) {
  marblewick_testing::TempFolder tmp;
  write(tmp.path() / "b" / "manifest.json", "{}");
  write(tmp.path() / "b" / "tiles" / "t.zst", "0123456789");
  DirSource source(tmp.path() / "b");
  EXPECT_EQ(source.get("manifest.json", 2).value(), (Bytes{'{', '}'}));
  EXPECT_EQ(source.get("tiles/t.zst", 10).value().size(), 10u);
  EXPECT_EQ(source.get("tiles/t.zst", 9).error().message(),
            "limit exceeded: `tiles/t.zst` exceeds 9 bytes");

  // The bundle folder itself may be reached through a link, as it was named.
  fs::create_directory_symlink(tmp.path() / "b", tmp.path() / "link");
  DirSource linked(tmp.path() / "link");
  EXPECT_TRUE(linked.get("manifest.json", 10));
}

TEST(StoreDirSource, RefusesWhatIsMissingLinkedOrNotRegular) {
  marblewick_testing::TempFolder tmp;
  const fs::path b = tmp.path() / "b";
  write(b / "real", "x");
  write(tmp.path() / "outside" / "secret.zst", "s");
  fs::create_directories(b / "tiles");
  fs::create_symlink(b / "real", b / "manifest.json");
  fs::create_directory_symlink(tmp.path() / "outside", b / "blobs");
  ASSERT_EQ(::mkfifo((b / "tiles" / "fifo.zst").c_str(), 0600), 0);
  fs::create_directory(b / "tiles" / "dir.zst");

  DirSource source(b);
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"missing.json", "missing `missing.json`"},
      {"tiles/none.zst", "missing `tiles/none.zst`"},
      {"composite/preview.png", "missing `composite/preview.png`"},
      {"manifest.json", "`manifest.json` is not a regular file"},
      {"blobs/secret.zst", "`blobs/secret.zst` is not a regular file"},
      // Opened without blocking, so no writer is waited for.
      {"tiles/fifo.zst", "`tiles/fifo.zst` is not a regular file"},
      {"tiles/dir.zst", "`tiles/dir.zst` is not a regular file"},
      {"../outside/secret.zst", "missing `../outside/secret.zst`"},
      {"tiles//x", "missing `tiles//x`"},
      {"", "missing ``"},
  };
  for (const auto& c : cases) {
    const auto got = source.get(c.name, 100);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error(), FormatError::corrupt(c.text)) << c.name;
  }
  DirSource none(tmp.path() / "no-such-bundle");
  EXPECT_EQ(none.get("manifest.json", 10).error(), FormatError::corrupt("missing `manifest.json`"));
}

}  // namespace
}  // namespace marblewick_format::store
