#include "libs/format/lib.hpp"
#include "libs/format/read.hpp"
#include "libs/format/zip.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

namespace marblewick_format {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marblewick_base::files::OsError;
using marblewick_base::files::OsErrorKind;

TEST(ReadFile, WholeRegularFilesOnly) {
  marblewick_testing::TempFolder tmp;
  std::ofstream(tmp.path() / "f", std::ios::binary) << "abc";
  EXPECT_EQ(read::read_file_with(tmp.path() / "f", 1).value(), (Bytes{'a', 'b', 'c'}));
  ASSERT_EQ(::mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(read::read_file_with(tmp.path() / "fifo", read::kReadChunkBytes).error(),
            OsError(OsErrorKind::InvalidInput, "path is not a regular file"));
  EXPECT_EQ(read::too_large().message(), "the file is larger than 274.88 GB and was not read");
  EXPECT_EQ(read::too_large().kind(), OsErrorKind::FileTooLarge);
  EXPECT_EQ(read::out_of_memory(1500000).message(),
            "not enough memory to read the whole file (1.50 MB)");
  EXPECT_EQ(read::out_of_memory(999).kind(), OsErrorKind::OutOfMemory);
}

Bytes archive(const std::vector<std::string>& names) {
  zip::ZipWriter writer;
  for (const auto& name : names) EXPECT_TRUE(writer.add(name, Bytes{'{', '}'}));
  return std::move(writer).finish().value();
}

TEST(IsMwick, RecognisesNativeArchives) {
  EXPECT_TRUE(is_mwick(archive({"manifest.json", "tiles/a.zst"})));
  // The manifest need not come first when the directory names it.
  EXPECT_TRUE(is_mwick(archive({"thumb.png", "manifest.json"})));
  EXPECT_FALSE(is_mwick(archive({"thumb.png", "manifest.jsonx"})));
  EXPECT_FALSE(is_mwick(archive({})));

  // A local header naming manifest.json is enough, without a directory.
  Bytes head = archive({"manifest.json"});
  head.resize(43);
  EXPECT_TRUE(is_mwick(head));
  head.resize(42);
  EXPECT_FALSE(is_mwick(head));
  EXPECT_FALSE(is_mwick(Bytes{0x50, 0x4b, 0x03}));
  EXPECT_FALSE(is_mwick(Bytes{'8', 'B', 'P', 'S', 0, 1}));
}

}  // namespace
}  // namespace marblewick_format
