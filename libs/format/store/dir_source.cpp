#include "libs/base/files/fd.hpp"
#include "libs/base/files/read_whole.hpp"
#include "libs/format/read.hpp"
#include "libs/format/store.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

namespace marblewick_format::store {
namespace {

using marblewick_base::files::Fd;
using marblewick_base::files::OsErrorKind;

FormatError missing(std::string_view name) {
  return FormatError::corrupt(fmt::format("missing `{}`", name));
}

FormatError not_regular(std::string_view name) {
  return FormatError::corrupt(fmt::format("`{}` is not a regular file", name));
}

int openat_retrying(int dir, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(dir, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether a name's segments are plain names: never empty, "." or "..".
bool plain_segments(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, FormatError> DirSource::get(std::string_view name,
                                                                     std::uint64_t max) {
  if (!plain_segments(name)) return std::unexpected(missing(name));
  // The bundle folder as named (links followed, as the caller chose it);
  // below it, every step is opened from its folder's descriptor without
  // following a link, and the entry without blocking on a FIFO swapped in.
  Fd folder(openat_retrying(AT_FDCWD, folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::unexpected(missing(name));
  std::size_t start = 0;
  for (std::size_t slash = name.find('/'); slash != std::string_view::npos;
       start = slash + 1, slash = name.find('/', start)) {
    const std::string segment(name.substr(start, slash - start));
    Fd next(openat_retrying(folder.get(), segment.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      return std::unexpected(errno == ELOOP || errno == ENOTDIR ? not_regular(name) : missing(name));
    }
    folder = std::move(next);
  }
  const std::string leaf(name.substr(start));
  Fd file(openat_retrying(folder.get(), leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return std::unexpected(errno == ELOOP ? not_regular(name) : missing(name));

  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return std::unexpected(missing(name));
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular(name));
  const auto exceeds = [&] {
    return FormatError::limit_exceeded(fmt::format("`{}` exceeds {} bytes", name, max));
  };
  if (static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)) > max) {
    return std::unexpected(exceeds());
  }
  // Never past the whole-file ceiling, whatever the caller allows.
  const std::uint64_t cap = std::min(max, read::kMaxFileBytes);
  auto bytes = marblewick_base::files::read_regular_fd(file.get(), cap, read::kReadChunkBytes);
  if (!bytes) {
    if (bytes.error().kind() == OsErrorKind::FileTooLarge && cap == max) {
      return std::unexpected(exceeds());
    }
    return std::unexpected(FormatError::io(std::move(bytes.error())));
  }
  return std::move(*bytes);
}

}  // namespace marblewick_format::store
