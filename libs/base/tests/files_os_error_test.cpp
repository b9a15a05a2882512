#include "libs/base/files/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace marblewick_base::files {
namespace {

TEST(OsErrorTest, KindsOfErrorNumbers) {
  struct Case {
    int code;
    OsErrorKind kind;
  };
  const Case cases[] = {
      {EPERM, OsErrorKind::PermissionDenied},   {EACCES, OsErrorKind::PermissionDenied},
      {EEXIST, OsErrorKind::AlreadyExists},     {EROFS, OsErrorKind::ReadOnlyFilesystem},
      {ENOSPC, OsErrorKind::StorageFull},       {EXDEV, OsErrorKind::CrossesDevices},
      {EINVAL, OsErrorKind::InvalidInput},      {ENOSYS, OsErrorKind::Unsupported},
      {EOPNOTSUPP, OsErrorKind::Unsupported},   {ENOTSUP, OsErrorKind::Unsupported},
      {EINTR, OsErrorKind::Interrupted},        {ENOENT, OsErrorKind::NotFound},
      {EFBIG, OsErrorKind::FileTooLarge},       {ENOMEM, OsErrorKind::OutOfMemory},
      {EAGAIN, OsErrorKind::WouldBlock},        {EWOULDBLOCK, OsErrorKind::WouldBlock},
      {ENOTTY, OsErrorKind::Other},             {ELOOP, OsErrorKind::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os_error_kind(c.code), c.kind) << c.code;
    EXPECT_EQ(OsError::from_errno(c.code).kind(), c.kind) << c.code;
  }
}

TEST(OsErrorTest, TextsAndContext) {
  const OsError missing = OsError::from_errno(ENOENT);
  EXPECT_EQ(missing.raw_os_error(), ENOENT);
  EXPECT_EQ(missing.message(), "No such file or directory (errno 2)");

  const OsError told(OsErrorKind::WriteZero, "failed to write whole buffer");
  EXPECT_EQ(told.raw_os_error(), std::nullopt);
  EXPECT_EQ(told.message(), "failed to write whole buffer");

  // Context keeps the kind and takes the text; the number is gone.
  const OsError framed = OsError::from_errno(EACCES).context("cannot create the folder /srv/a");
  EXPECT_EQ(framed.kind(), OsErrorKind::PermissionDenied);
  EXPECT_EQ(framed.raw_os_error(), std::nullopt);
  EXPECT_EQ(framed.message(), "cannot create the folder /srv/a: Permission denied (errno 13)");

  EXPECT_EQ(OsError::from_code(std::error_code(EXDEV, std::system_category())),
            OsError::from_errno(EXDEV));
  EXPECT_EQ(OsError::from_code(std::make_error_code(std::errc::file_exists)),
            OsError::from_errno(EEXIST));
  EXPECT_EQ(OsError::from_code(std::make_error_code(std::io_errc::stream)).kind(), OsErrorKind::Other);
}

}  // namespace
}  // namespace marblewick_base::files
