#include "libs/base/files/fd.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libs/base/files/flush.hpp"
#include "libs/testing/files/temp_folder.hpp"

namespace marblewick_base::files {
namespace {

using marblewick_testing::TempFolder;

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FdTest, NeverThroughALink) {
  TempFolder tmp;
  const auto target = tmp.path() / "target";
  std::ofstream(target) << "secret";
  std::filesystem::create_symlink(target, tmp.path() / "link");
  std::filesystem::create_symlink(tmp.path() / "dangling-target", tmp.path() / "dangling");

  const auto opened = open_regular(tmp.path() / "link", O_RDONLY);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().value(), ELOOP);
  EXPECT_TRUE(open_regular(target, O_RDONLY));

  // Creation never follows a link, not even one to a missing file.
  const auto created = create_exclusive(tmp.path() / "dangling", 0600);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().value(), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "dangling-target"));
  EXPECT_EQ(create_exclusive(target, 0600).error().value(), EEXIST);

  const auto fresh = create_exclusive(tmp.path() / "fresh", 0600);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(::fcntl(fresh->get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(mode_of(tmp.path() / "fresh"), 0600u);

  // A FIFO in a file's place is refused at once instead of blocking.
  ASSERT_EQ(::mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(open_regular(tmp.path() / "fifo", O_RDONLY).error().value(), EINVAL);
  EXPECT_EQ(open_regular(tmp.path(), O_RDONLY).error().value(), EINVAL);
}

TEST(FlushTest, FlushesAFileAndAFolder) {
  TempFolder tmp;
  auto fd = create_exclusive(tmp.path() / "data", 0600);
  ASSERT_TRUE(fd);
  ASSERT_EQ(::write(fd->get(), "abc", 3), 3);
  EXPECT_TRUE(flush_file(fd->get()));
  EXPECT_TRUE(flush_folder(tmp.path()));
}

TEST(FlushTest, GivesTheSystemErrors) {
  TempFolder tmp;
  EXPECT_EQ(flush_file(-1).error(), std::error_code(EBADF, std::system_category()));
  EXPECT_EQ(flush_folder(tmp.path() / "gone").error(),
            std::error_code(ENOENT, std::system_category()));
  std::ofstream(tmp.path() / "file") << "x";
  EXPECT_EQ(flush_folder(tmp.path() / "file").error(),
            std::error_code(ENOTDIR, std::system_category()));
}

}  // namespace
}  // namespace marblewick_base::files
