#include "libs/base/files/os_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace marblewick_base::files {

OsErrorKind os_error_kind(int code) {
  switch (code) {
    case ENOENT: return OsErrorKind::NotFound;
    case EPERM:
    case EACCES: return OsErrorKind::PermissionDenied;
    case EEXIST: return OsErrorKind::AlreadyExists;
    case EROFS: return OsErrorKind::ReadOnlyFilesystem;
    case ENOSPC: return OsErrorKind::StorageFull;
    case EXDEV: return OsErrorKind::CrossesDevices;
    case EINVAL: return OsErrorKind::InvalidInput;
    case ENOSYS:
    case EOPNOTSUPP: return OsErrorKind::Unsupported;
    case EINTR: return OsErrorKind::Interrupted;
    case EFBIG: return OsErrorKind::FileTooLarge;
    case ENOMEM: return OsErrorKind::OutOfMemory;
    case EAGAIN: return OsErrorKind::WouldBlock;
    default: return OsErrorKind::Other;
  }
}

OsError OsError::from_errno(int code) {
  OsError error;
  error.kind_ = os_error_kind(code);
  error.code_ = code;
  return error;
}

OsError OsError::last() { return from_errno(errno); }

OsError OsError::from_code(std::error_code code) {
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return from_errno(code.value());
  }
  return OsError(OsErrorKind::Other, code.message());
}

std::string OsError::message() const {
  if (!code_) return message_;
  char buffer[256];
  // The GNU strerror_r: the text may or may not be in `buffer`.
  const char* text = ::strerror_r(*code_, buffer, sizeof buffer);
  return fmt::format("{} (errno {})", text, *code_);
}

OsError OsError::context(std::string_view what) const {
  return OsError(kind_, fmt::format("{}: {}", what, message()));
}

}  // namespace marblewick_base::files
