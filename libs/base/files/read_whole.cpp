#include "libs/base/files/read_whole.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "libs/base/files/fd.hpp"
#include "libs/base/memory.hpp"

namespace marblewick_base::files {
namespace {

// Resizes `bytes` to `size` after admission; false when memory refuses.
bool grow_to(std::vector<std::uint8_t>& bytes, std::uint64_t size) {
  if (size > std::numeric_limits<std::size_t>::max() || !fits_in_memory(size)) return false;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// One read, repeated while interrupted: the count, 0 at the end, or -1.
ssize_t read_some(int fd, std::uint8_t* out, std::size_t count) {
  ssize_t n;
  do {
    n = ::read(fd, out, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

OsError file_too_large(std::uint64_t max_bytes) {
  return OsError(OsErrorKind::FileTooLarge,
                 fmt::format("the file is larger than {} and was not read", byte_size_text(max_bytes)));
}

OsError not_enough_memory(std::uint64_t bytes) {
  return OsError(OsErrorKind::OutOfMemory,
                 fmt::format("not enough memory to read the whole file ({})", byte_size_text(bytes)));
}

std::string byte_size_text(std::uint64_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = -1;
  while (unit < 3 && value >= 1000.0) {
    value /= 1000.0;
    ++unit;
  }
  return fmt::format("{:.2f} {}", value, kUnits[unit]);
}

std::expected<std::vector<std::uint8_t>, OsError> read_regular_file(
    const std::filesystem::path& path, std::uint64_t max_bytes, std::size_t chunk_bytes) {
  // The system call would silently stop at a NUL byte and open another name.
  if (path.native().find('\0') != std::string::npos) return std::unexpected(OsError::from_errno(EINVAL));

  // Non-blocking, so that opening a FIFO or a device never waits for a peer.
  int raw;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return std::unexpected(OsError::last());
  const Fd fd(raw);
  return read_regular_fd(fd.get(), max_bytes, chunk_bytes);
}

std::expected<std::vector<std::uint8_t>, OsError> read_regular_fd(int fd, std::uint64_t max_bytes,
                                                                 std::size_t chunk_bytes) {
  chunk_bytes = std::max<std::size_t>(chunk_bytes, 1);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(OsError::last());
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(OsError(OsErrorKind::InvalidInput, "path is not a regular file"));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(OsError::last());
  }

  const auto reported = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (reported > max_bytes) return std::unexpected(file_too_large(max_bytes));

  std::vector<std::uint8_t> bytes;
  if (!grow_to(bytes, reported)) return std::unexpected(not_enough_memory(reported));

  // Never more than one byte past the cap in all.
  const std::uint64_t hard_stop =
      max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1;
  std::uint64_t filled = 0;
  while (filled < hard_stop) {
    if (filled == bytes.size()) {
      // The file may have grown since fstat: probe before growing the buffer.
      std::array<std::uint8_t, kReadProbeBytes> probe;
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(probe.size(), hard_stop - filled));
      const ssize_t n = read_some(fd, probe.data(), want);
      if (n < 0) return std::unexpected(OsError::last());
      if (n == 0) break;
      const auto got = static_cast<std::uint64_t>(n);
      const std::uint64_t grown = std::min(hard_stop, filled + std::max<std::uint64_t>(chunk_bytes, got));
      if (!grow_to(bytes, grown)) return std::unexpected(not_enough_memory(filled + got));
      std::copy_n(probe.data(), got, bytes.data() + filled);
      filled += got;
      continue;
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes, bytes.size() - filled));
    const ssize_t n = read_some(fd, bytes.data() + filled, want);
    if (n < 0) return std::unexpected(OsError::last());
    if (n == 0) break;
    filled += static_cast<std::uint64_t>(n);
  }
  if (filled > max_bytes) return std::unexpected(file_too_large(max_bytes));
  bytes.resize(static_cast<std::size_t>(filled));
  return bytes;
}

}  // namespace marblewick_base::files
