#include "libs/format/store/cleanup.hpp"

#include "libs/base/utf8.hpp"
#include "libs/format/store/bundle_paths.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marblewick_format::store {
namespace {

namespace fs = std::filesystem;
using marblewick_base::files::Fd;
using marblewick_base::files::OsError;
using marblewick_base::files::OsErrorKind;

constexpr int kHandleFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kMaxTreeDepth = 32;

FormatError io_last() { return FormatError::io(OsError::last()); }

// A name for the *at calls: one component, no NUL byte.
bool usable_leaf(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos &&
         name.find('/') == std::string_view::npos;
}

int open_at(int parent, const std::string& name, int flags) {
  int fd;
  do {
    fd = ::openat(parent, name.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::expected<void, FormatError> remove_tree_below(int parent_fd, const std::string& name,
                                                   int depth) {
  struct stat st {};
  if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(io_last());
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(parent_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      return std::unexpected(io_last());
    }
    return {};
  }
  if (depth >= kMaxTreeDepth) {
    return std::unexpected(FormatError::io(
        OsError(OsErrorKind::InvalidData, fmt::format("{} is nested too deeply to remove", name))));
  }
  const int fd = open_at(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_last());
  // fdopendir takes the descriptor over; closedir closes it.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const OsError error = OsError::last();
    ::close(fd);
    return std::unexpected(FormatError::io(error));
  }
  std::vector<std::string> children;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view child = entry->d_name;
    if (child != "." && child != "..") children.emplace_back(child);
  }
  const int listed = errno;
  std::expected<void, FormatError> result;
  if (listed != 0) result = std::unexpected(FormatError::io(OsError::from_errno(listed)));
  for (const auto& child : children) {
    if (!result) break;
    result = remove_tree_below(::dirfd(dir), child, depth + 1);
  }
  ::closedir(dir);
  if (!result) return result;
  if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return std::unexpected(io_last());
  }
  return {};
}

}  // namespace

std::expected<GcDirectory, FormatError> GcDirectory::open(const fs::path& path) {
  const int fd = open_at(AT_FDCWD, path.string(), kHandleFlags);
  if (fd < 0) return std::unexpected(io_last());
  return GcDirectory(Fd(fd));
}

std::expected<GcDirectory, FormatError> GcDirectory::open_child(std::string_view name) const {
  if (!usable_leaf(name)) {
    return std::unexpected(FormatError::io(OsError::from_errno(EINVAL)));
  }
  const int fd = open_at(fd_.get(), std::string(name), kHandleFlags);
  if (fd < 0) return std::unexpected(io_last());
  return GcDirectory(Fd(fd));
}

std::expected<BundleGc, FormatError> BundleGc::open(const fs::path& root) {
  auto root_dir = GcDirectory::open(root);
  if (!root_dir) return std::unexpected(std::move(root_dir.error()));
  auto tiles = root_dir->open_child("tiles");
  if (!tiles) return std::unexpected(std::move(tiles.error()));
  auto blobs = root_dir->open_child("blobs");
  if (!blobs) return std::unexpected(std::move(blobs.error()));
  auto composite = root_dir->open_child("composite");
  if (!composite) return std::unexpected(std::move(composite.error()));
  return BundleGc(std::move(*root_dir), std::move(*tiles), std::move(*blobs),
                  std::move(*composite));
}

std::expected<void, FormatError> remove_bundle_file(const fs::path& root, const fs::path& path,
                                                    const BundleGc& gc) {
  if (auto checked = validate_bundle_file(root, path); !checked) return checked;
  const fs::path relative = path.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") {
    return std::unexpected(unsafe_bundle_entry(path));
  }
  const std::string text = relative.generic_string();
  if (!marblewick_base::is_utf8(text)) {
    return std::unexpected(unsafe_bundle_entry(relative));
  }
  const GcDirectory* handle = nullptr;
  std::string_view leaf;
  const std::string_view rel = text;
  if (rel == "composite/preview.png") {
    handle = &gc.composite();
    leaf = rel.substr(10);
  } else if (rel == "thumb.png") {
    handle = &gc.root();
    leaf = rel;
  } else if (rel.starts_with("tiles/") && is_object_file_name(rel.substr(6))) {
    handle = &gc.tiles();
    leaf = rel.substr(6);
  } else if (rel.starts_with("blobs/") && is_object_file_name(rel.substr(6))) {
    handle = &gc.blobs();
    leaf = rel.substr(6);
  } else {
    return std::unexpected(
        FormatError::unsupported(fmt::format("invalid bundle cleanup target: {}", text)));
  }
  if (::unlinkat(handle->fd(), std::string(leaf).c_str(), 0) != 0) {
    return std::unexpected(io_last());
  }
  return {};
}

std::expected<void, FormatError> remove_tree_at(int parent_fd, std::string_view name) {
  if (!usable_leaf(name) || name == "." || name == "..") {
    return std::unexpected(FormatError::io(OsError::from_errno(EINVAL)));
  }
  return remove_tree_below(parent_fd, std::string(name), 0);
}

}  // namespace marblewick_format::store
