#include "libs/format/store/bundle_files.hpp"

#include "libs/base/files/fd.hpp"
#include "libs/base/files/flush.hpp"
#include "libs/base/utf8.hpp"
#include "libs/format/atomic.hpp"
#include "libs/format/store/bundle_paths.hpp"
#include "libs/format/store/compress.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace marblewick_format::store {
namespace {

namespace fs = std::filesystem;
using marblewick_base::files::OsError;
using marblewick_base::files::OsErrorKind;

FormatError io_code(std::error_code code) { return FormatError::io(OsError::from_code(code)); }

std::expected<void, FormatError> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FormatError::io(OsError::last()));
    }
    if (n == 0) {
      return std::unexpected(
          FormatError::io(OsError(OsErrorKind::WriteZero, "failed to write whole buffer")));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// Steps between creating the temporary file and renaming it; on failure
// the caller removes the temporary file.
std::expected<void, FormatError> fill_and_rename(const fs::path& root, const fs::path& path,
                                                 const fs::path& temporary,
                                                 marblewick_base::files::Fd file,
                                                 std::span<const std::uint8_t> bytes) {
  std::error_code error;
  const fs::path canonical = fs::canonical(temporary, error);
  if (error) return std::unexpected(io_code(error));
  if (!same_path(canonical, temporary)) return std::unexpected(unsafe_bundle_entry(temporary));
  if (auto checked = validate_bundle_file(root, path); !checked) return checked;
  if (auto written = write_all(file.get(), bytes); !written) return written;
  if (auto flushed = marblewick_base::files::flush_file(file.get()); !flushed) {
    return std::unexpected(io_code(flushed.error()));
  }
  file.close();
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::chmod(temporary.c_str(), old.st_mode & 07777);
  if (auto checked = validate_bundle_file(root, path); !checked) return checked;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    return std::unexpected(FormatError::io(OsError::last()));
  }
  return {};
}

}  // namespace

FileSignature signature_of(const struct stat& st) {
  return {.inode = static_cast<std::uint64_t>(st.st_ino),
          .device = static_cast<std::uint64_t>(st.st_dev),
          .ctime_sec = st.st_ctim.tv_sec,
          .ctime_nsec = st.st_ctim.tv_nsec,
          .size = static_cast<std::uint64_t>(st.st_size),
          .mtime_sec = st.st_mtim.tv_sec,
          .mtime_nsec = st.st_mtim.tv_nsec};
}

std::expected<std::optional<FileSignature>, FormatError> path_signature(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(FormatError::io(OsError::last()));
  }
  return signature_of(st);
}

std::expected<void, FormatError> confirm_flushed(const fs::path& folder, const fs::path& written) {
  atomic::RealFs real;
  auto flushed = real.sync_dir(folder);
  if (flushed) return {};
  const OsError& error = flushed.error();
  const auto code = error.raw_os_error();
  if (error.kind() == OsErrorKind::Unsupported ||
      (code && (*code == EINVAL || *code == ENOTTY || *code == ENOTSUP || *code == EOPNOTSUPP))) {
    return {};
  }
  return std::unexpected(FormatError::io(OsError(
      error.kind(), fmt::format("{} was written, but its folder could not be flushed to disk, so "
                                "the save may not survive a power loss or crash: {}",
                                written.string(), error.message()))));
}

std::expected<void, FormatError> write_bundle_file(const fs::path& root, const fs::path& path,
                                                   std::span<const std::uint8_t> bytes) {
  if (auto checked = validate_bundle_file(root, path); !checked) return checked;
  const fs::path folder = path.parent_path();
  const std::string file_name = marblewick_base::to_valid_utf8(path.filename().string());
  fs::path temporary;
  marblewick_base::files::Fd file;
  for (int attempt = 0; attempt < atomic::kTempNameAttempts && !file; ++attempt) {
    temporary = folder / atomic::temp_name(file_name);
    auto created = marblewick_base::files::create_exclusive(temporary, 0600);
    if (created) {
      file = std::move(*created);
    } else if (created.error() != std::errc::file_exists) {
      return std::unexpected(io_code(created.error()));
    }
  }
  if (!file) {
    return std::unexpected(FormatError::io(
        OsError(OsErrorKind::AlreadyExists,
                fmt::format("could not create a temporary file beside {}", path.string()))));
  }
  if (auto done = fill_and_rename(root, path, temporary, std::move(file), bytes); !done) {
    if (validate_bundle_file(root, temporary)) ::unlink(temporary.c_str());
    return done;
  }
  return confirm_flushed(folder, path);
}

bool content_matches(std::span<const std::uint8_t> raw, std::span<const std::uint8_t> file) {
  auto decoded = decompress_bounded(file, raw.size(), DecodeBound::Exact, raw.size(), "");
  return decoded && std::equal(decoded->begin(), decoded->end(), raw.begin(), raw.end());
}

}  // namespace marblewick_format::store
