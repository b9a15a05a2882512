#include "libs/format/atomic.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fmt/format.h>

#include "libs/base/files/fd.hpp"
#include "libs/base/files/flush.hpp"
#include "libs/base/utf8.hpp"

namespace marblewick_format::atomic {
namespace {

namespace fs = std::filesystem;
using marblewick_base::files::Fd;

// File names of at most this many bytes fit every Linux file system.
constexpr std::size_t kMaxNameBytes = 255;
// temp_name keeps this many characters of the file name.
constexpr std::size_t kTempNameChars = 64;
// One system write never asks for more.
constexpr std::size_t kMaxWriteCall = 2147483647;

std::atomic<std::uint64_t> g_temp_counter{0};

// A path as messages show it: the caller's text, invalid UTF-8 replaced.
std::string shown(const fs::path& path) { return marblewick_base::to_valid_utf8(path.native()); }

IoResult from_code(std::error_code code) { return std::unexpected(OsError::from_code(code)); }

// A link's text, or nothing when it cannot be read.
std::optional<fs::path> read_link(const fs::path& path) {
  std::error_code ec;
  fs::path text = fs::read_symlink(path, ec);
  if (ec) return std::nullopt;
  return text;
}

bool is_link(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file a save through `path` replaces: the path itself, or where its
// links lead, also when they lead to a file that does not exist yet.
std::expected<fs::path, OsError> resolve_target(const fs::path& path) {
  if (!is_link(path)) return path;
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (!ec) return canonical;

  fs::path current = path;
  for (int followed = 0; followed < kMaxLinks; ++followed) {
    const auto text = read_link(current);
    if (!text) return current;
    fs::path next;
    if (text->native().starts_with('/')) {
      next = *text;
    } else {
      fs::path parent = current.parent_path();
      if (parent.empty()) parent = ".";
      next = parent / *text;
    }
    if (!is_link(next)) return next;
    current = std::move(next);
  }
  const OsError loop(OsErrorKind::InvalidInput,
                     fmt::format("{}: too many levels of symbolic links", shown(path)));
  return std::unexpected(loop.context(fmt::format("cannot save {}", shown(path))));
}

// Whether the last component is a plain name: not "..", ".", a root or nothing.
bool has_plain_file_name(const fs::path& target) {
  const fs::path name = target.filename();
  return !name.empty() && name != "." && name != "..";
}

OsError write_error(const fs::path& path, const fs::path& folder, const OsError& error) {
  switch (error.kind()) {
    case OsErrorKind::PermissionDenied:
    case OsErrorKind::ReadOnlyFilesystem:
      return OsError(error.kind(), fmt::format("cannot save {}: the folder {} is not writable ({}); {}",
                                               shown(path), shown(folder), error.message(), kUnchanged));
    case OsErrorKind::StorageFull:
      return OsError(error.kind(), fmt::format("cannot save {}: the disk is full ({}); {}", shown(path),
                                               error.message(), kUnchanged));
    default:
      return OsError(error.kind(),
                     fmt::format("cannot save {}: {}; {}", shown(path), error.message(), kUnchanged));
  }
}

OsError rename_error(const fs::path& path, const OsError& error) {
  if (error.kind() == OsErrorKind::CrossesDevices || error.raw_os_error() == EXDEV) {
    return OsError(error.kind(),
                   fmt::format("cannot save {}: the temporary file is on a different volume than "
                               "the destination ({}); {}",
                               shown(path), error.message(), kUnchanged));
  }
  if (error.kind() == OsErrorKind::PermissionDenied) {
    return OsError(error.kind(), fmt::format("cannot save {}: the file is locked or read-only ({}); {}",
                                             shown(path), error.message(), kUnchanged));
  }
  return OsError(error.kind(),
                 fmt::format("cannot save {}: {}; {}", shown(path), error.message(), kUnchanged));
}

OsError unconfirmed_error(const fs::path& path, const OsError& error) {
  return error.context(fmt::format(
      "{} was written, but the folder could not be flushed to disk, so the save may not survive a "
      "power loss or crash; save again or to another folder",
      shown(path)));
}

// Whether a folder flush counts as done: it was, or the file system cannot
// flush folders at all.
bool dir_synced(const IoResult& result) {
  if (result) return true;
  if (result.error().kind() == OsErrorKind::Unsupported) return true;
  const auto code = result.error().raw_os_error();
  return code == EINVAL || code == ENOTTY || code == ENOTSUP || code == EOPNOTSUPP;
}

// Sleeps `ms` milliseconds (none for 0).
void sleep_ms(std::uint64_t ms) {
  if (ms == 0) return;
  const auto capped = std::min<std::uint64_t>(ms, std::numeric_limits<std::int64_t>::max() / 1000000);
  std::this_thread::sleep_for(std::chrono::milliseconds(capped));
}

// Writes one chunk whole, repeating interrupted and short writes.
IoResult write_all(int fd, std::span<const std::uint8_t> chunk) {
  while (!chunk.empty()) {
    const ssize_t n = ::write(fd, chunk.data(), std::min(chunk.size(), kMaxWriteCall));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(OsError::last());
    }
    if (n == 0) return std::unexpected(OsError(OsErrorKind::WriteZero, "failed to write whole buffer"));
    chunk = chunk.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

IoResult rename_path(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(OsError::last());
  return {};
}

}  // namespace

bool AtomicFs::is_readonly(const fs::path&) { return false; }

IoResult AtomicFs::write_new_progress(const fs::path& path, std::span<const std::uint8_t> bytes,
                                      Progress) {
  return write_new(path, bytes);
}

bool RealFs::is_readonly(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

IoResult RealFs::write_new(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return write_new_progress(path, bytes, [](float) {});
}

IoResult RealFs::write_new_progress(const fs::path& path, std::span<const std::uint8_t> bytes,
                                    Progress progress) {
  return write_new_file(path, bytes, 0666, progress, []() -> IoResult { return {}; });
}

IoResult RealFs::rename_new(const fs::path& temporary, const fs::path& target) {
  return rename_path(temporary, target);
}

IoResult RealFs::replace_existing(const fs::path& temporary, const fs::path& target) {
  return rename_path(temporary, target);
}

IoResult RealFs::remove(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(OsError::last());
  return {};
}

IoResult RealFs::sync_dir(const fs::path& folder) {
  if (auto flushed = marblewick_base::files::flush_folder(folder); !flushed) {
    return from_code(flushed.error());
  }
  return {};
}

IoResult RealFs::copy_metadata(const fs::path& from, const fs::path& to) {
  return meta::copy_metadata(from, to);
}

IoResult sync_file(int fd) {
  if (auto flushed = marblewick_base::files::flush_file(fd); !flushed) return from_code(flushed.error());
  return {};
}

IoResult write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes, unsigned mode,
                        Progress progress, marblewick_base::FunctionRef<IoResult()> check) {
  auto created = marblewick_base::files::create_exclusive(path, mode);
  if (!created) return from_code(created.error());
  const Fd fd = std::move(*created);

  const float total = static_cast<float>(std::max<std::size_t>(bytes.size(), 1));
  std::size_t written = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kWriteChunkBytes) {
    if (auto ok = check(); !ok) return ok;
    const auto chunk = bytes.subspan(at, std::min(kWriteChunkBytes, bytes.size() - at));
    if (auto ok = write_all(fd.get(), chunk); !ok) return ok;
    written = written > std::numeric_limits<std::size_t>::max() - chunk.size()
                  ? std::numeric_limits<std::size_t>::max()
                  : written + chunk.size();
    progress(static_cast<float>(written) / total);
  }
  if (auto ok = check(); !ok) return ok;
  return sync_file(fd.get());
}

std::string temp_name(std::string_view file_name) {
  const auto pid = static_cast<std::uint32_t>(::getpid());
  const std::uint64_t n = g_temp_counter.fetch_add(1, std::memory_order_relaxed);
  const std::string tail = fmt::format(".{}-{}.mwsave.tmp", pid, n);
  // The name's share of the 255 bytes: all but the leading dot and the tail.
  const std::size_t budget = kMaxNameBytes - 1 - tail.size();

  std::size_t pos = 0;
  std::size_t chars = 0;
  while (pos < file_name.size() && chars < kTempNameChars) {
    std::size_t next = pos;
    marblewick_base::next_code_point_lossy(file_name, next);
    if (next > budget) break;  // cut before a character that would not fit
    pos = next;
    ++chars;
  }
  return fmt::format(".{}{}", file_name.substr(0, pos), tail);
}

IoResult atomic_write_with(AtomicFs& fs, std::uint64_t retry_delay_ms, std::uint32_t retries,
                           const fs::path& path, std::span<const std::uint8_t> bytes) {
  return atomic_write_with_progress(fs, retry_delay_ms, retries, path, bytes, [](float) {});
}

IoResult atomic_write_with_progress(AtomicFs& fs, std::uint64_t retry_delay_ms,
                                    std::uint32_t retries, const fs::path& path,
                                    std::span<const std::uint8_t> bytes, Progress progress) {
  // 1. Saving through a link replaces what it points to; the link stays.
  auto resolved = resolve_target(path);
  if (!resolved) return std::unexpected(resolved.error());
  const fs::path target = std::move(*resolved);

  // 2.
  if (!has_plain_file_name(target)) {
    return std::unexpected(
        OsError(OsErrorKind::InvalidInput, fmt::format("{}: not a file path", shown(path))));
  }

  // 3.
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code made;
  fs::create_directories(folder, made);
  if (made) {
    return std::unexpected(
        OsError::from_code(made).context(fmt::format("cannot create the folder {}", shown(folder))));
  }

  // 4.
  if (fs.is_readonly(target)) {
    return std::unexpected(OsError(OsErrorKind::PermissionDenied,
                                   fmt::format("cannot save {}: the file is read-only; {}",
                                               shown(path), kUnchanged)));
  }

  // 5. A name that exists belongs to someone else (a stale file, another
  // save): leave it and take the next.
  const std::string name = marblewick_base::to_valid_utf8(target.filename().native());
  fs::path temporary;
  bool created = false;
  for (int attempt = 0; attempt < kTempNameAttempts && !created; ++attempt) {
    temporary = folder / temp_name(name);
    auto written = fs.write_new_progress(temporary, bytes, progress);
    if (written) {
      created = true;
    } else if (written.error().kind() != OsErrorKind::AlreadyExists) {
      (void)fs.remove(temporary);
      return std::unexpected(write_error(path, folder, written.error()));
    }
  }
  if (!created) {
    return std::unexpected(OsError(OsErrorKind::AlreadyExists,
                                   fmt::format("{}: could not create a temporary file", shown(folder))));
  }

  // 6. The old file's metadata is carried over where it can be; a failure
  // only loses it.
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) (void)fs.copy_metadata(target, temporary);
  auto rename = [&] {
    return exists ? fs.replace_existing(temporary, target) : fs.rename_new(temporary, target);
  };

  // 7.
  std::uint64_t delay = retry_delay_ms;
  std::uint32_t left = retries;
  for (IoResult renamed = rename(); !renamed; renamed = rename()) {
    if (renamed.error().kind() != OsErrorKind::PermissionDenied || left == 0) {
      (void)fs.remove(temporary);
      return std::unexpected(rename_error(path, renamed.error()));
    }
    --left;
    sleep_ms(delay);
    delay = delay > std::numeric_limits<std::uint64_t>::max() / 2 ? std::numeric_limits<std::uint64_t>::max()
                                                                  : delay * 2;
  }

  // 8. The new content is in place whatever the folder flush gives.
  const IoResult synced = fs.sync_dir(folder);
  if (!dir_synced(synced)) return std::unexpected(unconfirmed_error(path, synced.error()));
  return {};
}

namespace meta {
namespace {

// Attribute lists and values start in buffers of 4 KiB that grow fourfold
// while the system answers ERANGE, up to these sizes.
constexpr std::size_t kFirstBuffer = 4096;
constexpr std::size_t kMaxNameList = std::size_t{1} << 20;
constexpr std::size_t kMaxValue = std::size_t{16} << 20;
// The attribute of transparent file compression, which describes how the old
// file's blocks are stored, not what it holds.
constexpr std::string_view kCompressionAttribute = "com.apple.decmpfs";

// A read into a buffer that grows while it is too small: the filled bytes,
// or the last errno (ERANGE when even `max` bytes were too few).
template <class Read>
std::expected<std::vector<char>, int> read_growing(std::size_t max, Read read) {
  std::vector<char> buffer(kFirstBuffer);
  for (;;) {
    const ssize_t n = read(buffer.data(), buffer.size());
    if (n >= 0) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= max) return std::unexpected(errno);
    buffer.resize(std::min(buffer.size() * 4, max));
  }
}

void keep_first(std::optional<OsError>& first, const IoResult& result) {
  if (!first && !result) first = result.error();
}

IoResult copy_access_acl(const fs::path& from, const fs::path& to) {
  acl_t acl = ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return std::unexpected(OsError::last());
  // An ACL that only restates the permission bits is carried by the mode.
  IoResult result;
  if (::acl_equiv_mode(acl, nullptr) != 0 && ::acl_set_file(to.c_str(), ACL_TYPE_ACCESS, acl) != 0) {
    result = std::unexpected(OsError::last());
  }
  ::acl_free(acl);
  return result;
}

}  // namespace

IoResult copy_xattrs(int from, int to) {
  auto names = read_growing(kMaxNameList, [&](char* out, std::size_t size) {
    return ::flistxattr(from, out, size);
  });
  if (!names) return std::unexpected(OsError::from_errno(names.error()));

  const std::string_view list(names->data(), names->size());
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\0', at), list.size());
    const std::string name(list.substr(at, end - at));
    at = end + 1;
    if (name.empty() || name == kCompressionAttribute) continue;
    auto value = read_growing(kMaxValue, [&](char* out, std::size_t size) {
      return ::fgetxattr(from, name.c_str(), out, size);
    });
    if (!value) continue;
    (void)::fsetxattr(to, name.c_str(), value->data(), value->size(), 0);
  }
  return {};
}

IoResult copy_metadata(const fs::path& from, const fs::path& to) {
  // Only a regular file's metadata is copied; anything else in the old
  // file's place (a FIFO, a device) is never opened in a way that could block.
  struct stat st {};
  const bool status = ::stat(from.c_str(), &st) == 0;
  const int status_errno = status ? 0 : errno;
  if (status && !S_ISREG(st.st_mode)) {
    return std::unexpected(OsError(OsErrorKind::InvalidInput, "not a regular file"));
  }
  std::optional<OsError> first;

  // 1. Extended attributes, between the open files. The target is resolved
  // already, so opening without following a final link loses nothing.
  {
    auto source = marblewick_base::files::open_regular(from, O_RDONLY);
    if (!source) {
      keep_first(first, from_code(source.error()));
    } else {
      auto sink = marblewick_base::files::open_regular(to, O_WRONLY);
      if (!sink) {
        keep_first(first, from_code(sink.error()));
      } else {
        keep_first(first, copy_xattrs(source->get(), sink->get()));
      }
    }
  }
  // 2. The access ACL.
  keep_first(first, copy_access_acl(from, to));
  // 3. The permission bits.
  if (!status) {
    keep_first(first, std::unexpected(OsError::from_errno(status_errno)));
  } else if (::chmod(to.c_str(), st.st_mode & 07777) != 0) {
    keep_first(first, std::unexpected(OsError::last()));
  }
  if (first) return std::unexpected(*first);
  return {};
}

}  // namespace meta

}  // namespace marblewick_format::atomic
