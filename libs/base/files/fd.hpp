#pragma once
// Owned file descriptors and the safe ways to open files: an existing file
// never through a final symbolic link, and a new file only when nothing (not
// even a dangling link) has that name yet. Every descriptor is close-on-exec.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace marblewick_base::files {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
};

// Opens an existing regular file with `flags` (O_RDONLY or O_RDWR) plus
// O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK (a FIFO put in its place never
// blocks), then checks the open descriptor. A final link fails with ELOOP,
// anything else that is not a regular file with EINVAL. `st`, when given,
// receives the descriptor's metadata.
std::expected<Fd, std::error_code> open_regular(const std::filesystem::path& path, int flags,
                                                struct stat* st = nullptr);

// Creates a new file for reading and writing with O_EXCL | O_NOFOLLOW |
// O_CLOEXEC and permission bits `mode`: fails with EEXIST when the name is
// taken, a symbolic link included.
std::expected<Fd, std::error_code> create_exclusive(const std::filesystem::path& path,
                                                    unsigned mode);

// Opens a folder itself (never through a final link) for fstat, fchmod and
// the *at calls.
std::expected<Fd, std::error_code> open_folder(const std::filesystem::path& path);

// Reads until `out` is full, the file ends or a read fails; gives the count.
std::size_t read_full(int fd, std::span<std::byte> out);

// errno as a system error code.
std::error_code last_error();

}  // namespace marblewick_base::files
