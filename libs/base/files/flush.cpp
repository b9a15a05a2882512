#include "libs/base/files/flush.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "libs/base/files/fd.hpp"

namespace marblewick_base::files {

std::expected<void, std::error_code> flush_file(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  return {};
}

std::expected<void, std::error_code> flush_folder(const std::filesystem::path& folder) {
  int raw;
  do {
    raw = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return std::unexpected(last_error());
  const Fd fd(raw);
  return flush_file(fd.get());
}

}  // namespace marblewick_base::files
