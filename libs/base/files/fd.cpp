#include "libs/base/files/fd.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace marblewick_base::files {
namespace {

int open_retrying(const char* path, int flags, unsigned mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() { close(); }

void Fd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::size_t read_full(int fd, std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

std::expected<Fd, std::error_code> open_regular(const std::filesystem::path& path, int flags,
                                                struct stat* st) {
  Fd fd(open_retrying(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::unexpected(last_error());
  struct stat own {};
  if (::fstat(fd.get(), &own) != 0) return std::unexpected(last_error());
  if (!S_ISREG(own.st_mode)) {
    return std::unexpected(std::error_code(EINVAL, std::system_category()));
  }
  // Regular files ignore O_NONBLOCK for reads and writes; clear it anyway so
  // the descriptor behaves like any other.
  const int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  if (st) *st = own;
  return fd;
}

std::expected<Fd, std::error_code> create_exclusive(const std::filesystem::path& path,
                                                    unsigned mode) {
  Fd fd(open_retrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return std::unexpected(last_error());
  return fd;
}

std::expected<Fd, std::error_code> open_folder(const std::filesystem::path& path) {
  Fd fd(open_retrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(last_error());
  return fd;
}

}  // namespace marblewick_base::files
