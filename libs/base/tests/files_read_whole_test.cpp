#include "libs/base/files/read_whole.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libs/testing/files/temp_folder.hpp"

namespace marblewick_base::files {
namespace {

using marblewick_testing::TempFolder;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ReadWholeTest, ReadsEveryByteWhateverTheChunk) {
  TempFolder tmp;
  const std::string text = "manifest\0with\xff bytes" + std::string(5000, 'x');
  write_file(tmp.path() / "f", text);
  for (std::size_t chunk : {0u, 1u, 3u, 4096u, 1u << 20}) {
    const auto read = read_regular_file(tmp.path() / "f", text.size(), chunk);
    ASSERT_TRUE(read) << chunk;
    EXPECT_EQ(*read, bytes_of(text)) << chunk;
  }
  write_file(tmp.path() / "empty", "");
  EXPECT_EQ(read_regular_file(tmp.path() / "empty", 0), std::vector<std::uint8_t>{});
}

TEST(ReadWholeTest, TheCapIsCheckedBeforeAndWhileReading) {
  TempFolder tmp;
  write_file(tmp.path() / "ten", "0123456789");
  EXPECT_TRUE(read_regular_file(tmp.path() / "ten", 10));
  const auto over = read_regular_file(tmp.path() / "ten", 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), OsErrorKind::FileTooLarge);
  EXPECT_EQ(over.error().message(), "the file is larger than 9 bytes and was not read");

  // Kernel files report a size of 0 and hold more: the probe read finds the
  // rest and the cap still applies to what is read.
  const auto status = read_regular_file("/proc/self/status", 1 << 20, 7);
  ASSERT_TRUE(status);
  EXPECT_EQ(std::string(status->begin(), status->begin() + 5), "Name:");
  const auto capped = read_regular_file("/proc/self/status", 10);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().message(), "the file is larger than 10 bytes and was not read");
}

TEST(ReadWholeTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempFolder tmp;
  ASSERT_EQ(::mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);
  for (const auto& path : {tmp.path() / "fifo", tmp.path()}) {
    const auto read = read_regular_file(path, 1 << 20);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error(), OsError(OsErrorKind::InvalidInput, "path is not a regular file"));
  }

  const auto missing = read_regular_file(tmp.path() / "missing", 1 << 20);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), OsErrorKind::NotFound);
  EXPECT_EQ(missing.error().raw_os_error(), ENOENT);

  // A NUL byte would cut the name short and open another file.
  write_file(tmp.path() / "a", "x");
  const auto nul = read_regular_file(std::string((tmp.path() / "a").native()) + std::string("\0b", 2), 10);
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().raw_os_error(), EINVAL);
}

TEST(ReadWholeTest, ReadsADescriptorTheCallerOpened) {
  TempFolder tmp;
  write_file(tmp.path() / "ten", "0123456789");
  ASSERT_EQ(::mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);
  const int dir = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);

  const int file = ::openat(dir, "ten", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_EQ(read_regular_fd(file, 10, 3), bytes_of("0123456789"));
  // Left blocking and open: the caller still owns it.
  EXPECT_EQ(::fcntl(file, F_GETFL) & O_NONBLOCK, 0);
  ::close(file);

  const int fifo = ::openat(dir, "fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  const auto read = read_regular_fd(fifo, 10);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), OsError(OsErrorKind::InvalidInput, "path is not a regular file"));
  ::close(fifo);
  ::close(dir);
}

TEST(ReadWholeTest, ByteSizeTexts) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1000, "1.00 KB"},
      {268435456, "268.44 MB"},
      {274877906944, "274.88 GB"},
      {1'000'000'000'000, "1.00 TB"},
      {5'000'000'000'000'000, "5000.00 TB"},  // never past TB
  };
  for (const Case& c : cases) EXPECT_EQ(byte_size_text(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(not_enough_memory(274877906944).message(),
            "not enough memory to read the whole file (274.88 GB)");
  EXPECT_EQ(not_enough_memory(1).kind(), OsErrorKind::OutOfMemory);
}

}  // namespace
}  // namespace marblewick_base::files
