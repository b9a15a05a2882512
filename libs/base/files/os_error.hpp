#pragma once
// The error of an operating-system file operation: a kind and either the
// error number the system gave or a message of our own. Shown to users as
// the system's description of the number followed by "(errno N)", or as the
// message. Subsystems carry it inside their own errors; it is deliberately
// not any subsystem's import or export error.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace marblewick_base::files {

enum class OsErrorKind {
  NotFound,
  PermissionDenied,    // EPERM, EACCES
  AlreadyExists,       // EEXIST
  ReadOnlyFilesystem,  // EROFS
  StorageFull,         // ENOSPC
  CrossesDevices,      // EXDEV
  InvalidInput,        // EINVAL
  Unsupported,         // ENOSYS, EOPNOTSUPP (ENOTSUP is the same number on Linux)
  Interrupted,         // EINTR
  WriteZero,           // a write that accepted no byte; never an error number
  FileTooLarge,        // EFBIG, or a size cap of our own
  OutOfMemory,         // ENOMEM, or an admission refused before allocating
  WouldBlock,          // EAGAIN (EWOULDBLOCK), or a wait for a lock that ran out
  InvalidData,         // found on disk but not as expected; never an error number
  Other,
};

// The kind an error number maps to (unknown numbers: Other).
OsErrorKind os_error_kind(int code);

class OsError {
 public:
  // The error of a system call that failed with `code` (an errno value).
  static OsError from_errno(int code);
  // from_errno(errno), read at the call.
  static OsError last();
  // A system category error code becomes its number; any other code keeps
  // its message with the kind Other.
  static OsError from_code(std::error_code code);

  OsError(OsErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  OsErrorKind kind() const { return kind_; }
  // The error number, when the error came from the system as one.
  std::optional<int> raw_os_error() const { return code_; }

  // The description shown to users: "No such file or directory (errno 2)",
  // or the message.
  std::string message() const;

  // This error with `what` in front: the same kind, the text "{what}: {text}",
  // no longer an error number.
  OsError context(std::string_view what) const;

  friend bool operator==(const OsError&, const OsError&) = default;

 private:
  OsError() = default;

  OsErrorKind kind_ = OsErrorKind::Other;
  std::optional<int> code_;
  std::string message_;
};

}  // namespace marblewick_base::files
