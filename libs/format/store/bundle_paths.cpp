#include "libs/format/store/bundle_paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <sys/stat.h>

namespace marblewick_format::store {
namespace {

namespace fs = std::filesystem;
using marblewick_base::files::OsError;
using marblewick_base::files::OsErrorKind;

FormatError refusal(std::string_view what, const fs::path& path) {
  return FormatError::io(
      OsError(OsErrorKind::InvalidData,
              fmt::format("refusing directory bundle save: {} is a symlink or not a {}",
                          path.string(), what)));
}

// Success when nothing is at `path` or its own type (links not followed)
// is `type`.
Checked plain_or_missing(const fs::path& path, mode_t type, std::string_view what) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(FormatError::io(OsError::last()));
  }
  if ((st.st_mode & S_IFMT) != type) return std::unexpected(refusal(what, path));
  return {};
}

}  // namespace

FormatError unsafe_bundle_entry(const fs::path& path) { return refusal("regular file", path); }

Checked plain_file_or_missing(const fs::path& path) {
  return plain_or_missing(path, S_IFREG, "regular file");
}

Checked plain_directory_or_missing(const fs::path& path) {
  return plain_or_missing(path, S_IFDIR, "directory");
}

bool same_path(const fs::path& expected, const fs::path& actual) {
  return std::equal(expected.begin(), expected.end(), actual.begin(), actual.end());
}

Checked validate_bundle_file(const fs::path& root, const fs::path& path) {
  if (!path.has_filename() || !path.has_parent_path()) {
    return std::unexpected(unsafe_bundle_entry(path));
  }
  const fs::path folder = path.parent_path();
  const std::array<fs::path, 4> managed = {root, root / "tiles", root / "blobs",
                                           root / "composite"};
  if (std::none_of(managed.begin(), managed.end(),
                   [&](const fs::path& place) { return same_path(place, folder); })) {
    return std::unexpected(unsafe_bundle_entry(path));
  }
  if (auto plain = plain_directory_or_missing(folder); !plain) return plain;
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  if (error) return std::unexpected(FormatError::io(OsError::from_code(error)));
  if (!same_path(canonical, folder)) return std::unexpected(unsafe_bundle_entry(folder));
  return plain_file_or_missing(path);
}

bool is_object_file_name(std::string_view name) {
  if (name.size() != 68 || !name.ends_with(".zst")) return false;
  return std::all_of(name.begin(), name.begin() + 64,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace marblewick_format::store
