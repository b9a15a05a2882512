// The folder-bundle save. In order: make the bundle and its three folders,
// take "save.lock", list the object files already there, prepare the
// manifest and objects, keep every object file whose signature is
// unchanged (and verifies, for the rolling share read back each time),
// write the missing or damaged ones and the previews, open the clean-up
// handles, write manifest.json, and only then remove what it no longer
// names.

#include "libs/format/store/bundle_save.hpp"

#include "libs/base/files/fd.hpp"
#include "libs/base/utf8.hpp"
#include "libs/format/store.hpp"
#include "libs/format/store/bundle_files.hpp"
#include "libs/format/store/bundle_paths.hpp"
#include "libs/format/store/cleanup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <new>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marblewick_format::store {
namespace {

namespace fs = std::filesystem;
using marblewick_base::files::Fd;
using marblewick_base::files::OsError;
using marblewick_base::files::OsErrorKind;

constexpr std::chrono::milliseconds kLockRetry{20};
constexpr std::array<std::string_view, 3> kSubfolders = {"tiles", "blobs", "composite"};
constexpr std::array<std::string_view, 2> kPreviews = {"thumb.png", "composite/preview.png"};

FormatError io_last() { return FormatError::io(OsError::last()); }
FormatError io_code(std::error_code code) { return FormatError::io(OsError::from_code(code)); }

FormatError not_regular(const fs::path& path) {
  return FormatError::io(
      OsError(OsErrorKind::InvalidData, fmt::format("`{}` is not a regular file", path.string())));
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

int open_at_nonblocking(int dir_fd, const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Regular files ignore O_NONBLOCK; cleared anyway so that reads block as
// usual once the file is known to be regular.
void make_blocking(int fd) {
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

// Opens `name` in the folder `dir_fd` without following a link or blocking
// on a FIFO, and checks that it is a regular file. A link, or anything not
// regular, is "`{path}` is not a regular file".
std::expected<Fd, FormatError> open_bundle_file(int dir_fd, const std::string& name,
                                                const fs::path& path, int flags, mode_t mode) {
  const int fd = open_at_nonblocking(dir_fd, name, flags, mode);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(not_regular(path));
    return std::unexpected(io_last());
  }
  Fd file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(io_last());
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular(path));
  make_blocking(fd);
  return file;
}

// The given folder path with "." and empty components dropped; ".." stays.
fs::path rebuilt(const fs::path& folder) {
  fs::path out;
  for (const auto& part : folder) {
    if (part.empty() || part == ".") continue;
    out /= part;
  }
  return out.empty() ? fs::path(".") : out;
}

std::expected<fs::path, FormatError> make_root(const fs::path& folder) {
  const fs::path path = rebuilt(folder);
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return std::unexpected(io_code(error));
  fs::path root = fs::canonical(path, error);
  if (error) return std::unexpected(io_code(error));
  if (auto plain = plain_directory_or_missing(root); !plain) return std::unexpected(plain.error());
  for (const auto sub : kSubfolders) {
    const fs::path place = root / sub;
    if (auto plain = plain_directory_or_missing(place); !plain) {
      return std::unexpected(plain.error());
    }
    if (::mkdir(place.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(io_last());
    if (auto plain = plain_directory_or_missing(place); !plain) {
      return std::unexpected(plain.error());
    }
    const fs::path canonical = fs::canonical(place, error);
    if (error) return std::unexpected(io_code(error));
    if (!same_path(canonical, place)) return std::unexpected(unsafe_bundle_entry(place));
  }
  return root;
}

// Holds "save.lock" exclusively until destroyed (closing releases it).
std::expected<Fd, FormatError> take_lock(const fs::path& root, int root_fd,
                                         std::chrono::milliseconds wait) {
  const fs::path path = root / "save.lock";
  if (auto checked = validate_bundle_file(root, path); !checked) {
    return std::unexpected(checked.error());
  }
  auto lock = open_bundle_file(root_fd, "save.lock", path, O_RDWR | O_CREAT, 0666);
  if (!lock) return lock;
  const auto start = std::chrono::steady_clock::now();
  while (::flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::unexpected(io_last());
    if (std::chrono::steady_clock::now() - start >= wait) {
      return std::unexpected(FormatError::io(OsError(
          OsErrorKind::WouldBlock,
          fmt::format("another save of {} is in progress; nothing was written", root.string()))));
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  return lock;
}

// The object files of "tiles" or "blobs" ("tiles/{name}") into `existing`.
std::expected<void, FormatError> scan_objects(const fs::path& root, int root_fd,
                                              std::string_view sub, Fd& folder_fd,
                                              std::set<std::string>& existing) {
  const fs::path place = root / sub;
  if (auto plain = plain_directory_or_missing(place); !plain) return plain;
  std::error_code error;
  const fs::path canonical = fs::canonical(place, error);
  if (error) return std::unexpected(io_code(error));
  if (!same_path(canonical, place)) return std::unexpected(unsafe_bundle_entry(place));
  const int fd =
      ::openat(root_fd, std::string(sub).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_last());
  folder_fd = Fd(fd);
  const int listing_fd = ::dup(fd);
  if (listing_fd < 0) return std::unexpected(io_last());
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return std::unexpected(io_last());
  }
  std::expected<void, FormatError> result;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!is_object_file_name(marblewick_base::to_valid_utf8(name))) continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      result = std::unexpected(io_last());
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      result = std::unexpected(unsafe_bundle_entry(place / name));
      break;
    }
    if (S_ISREG(st.st_mode)) existing.insert(fmt::format("{}/{}", sub, name));
    errno = 0;
  }
  if (result && errno != 0) result = std::unexpected(io_last());
  ::closedir(listing);
  return result;
}

// Whether the object file matches the object, read back through its
// folder's descriptor. Not there, not regular, too long or different: no.
std::expected<bool, FormatError> verify_object(int folder_fd, const std::string& leaf,
                                               const fs::path& path, const Object& object,
                                               std::optional<FileSignature>& seen) {
  const int fd = open_at_nonblocking(folder_fd, leaf, O_RDONLY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    if (errno == ELOOP) return std::unexpected(not_regular(path));
    return std::unexpected(io_last());
  }
  Fd file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(io_last());
  if (!S_ISREG(st.st_mode)) return false;
  make_blocking(fd);
  const auto raw = object.raw();
  const std::uint64_t length = raw->size();
  const std::uint64_t limit = saturating_add(saturating_add(length, length / 8), 4096);
  if (static_cast<std::uint64_t>(st.st_size) > limit) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(
      std::min<std::uint64_t>(limit + 1, static_cast<std::uint64_t>(st.st_size) + 1)));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_last());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return false;
  bytes.resize(got);
  if (!content_matches(*raw, bytes)) return false;
  seen = signature_of(st);
  return true;
}

}  // namespace

std::expected<OpenBundle, FormatError> open_bundle(const fs::path& folder,
                                                   std::chrono::milliseconds lock_wait) {
  auto made = make_root(folder);
  if (!made) return std::unexpected(std::move(made.error()));
  OpenBundle bundle;
  bundle.root = std::move(*made);
  auto root_fd = marblewick_base::files::open_folder(bundle.root);
  if (!root_fd) return std::unexpected(io_code(root_fd.error()));
  bundle.root_fd = std::move(*root_fd);

  auto lock = take_lock(bundle.root, bundle.root_fd.get(), lock_wait);
  if (!lock) return std::unexpected(std::move(lock.error()));
  bundle.lock = std::move(*lock);

  const std::array<std::string_view, 2> object_folders = {"tiles", "blobs"};
  for (std::size_t i = 0; i < object_folders.size(); ++i) {
    if (auto scanned = scan_objects(bundle.root, bundle.root_fd.get(), object_folders[i],
                                    bundle.object_fds[i], bundle.existing);
        !scanned) {
      return std::unexpected(std::move(scanned.error()));
    }
  }
  for (const auto name : {std::string_view("manifest.json"), kPreviews[0], kPreviews[1]}) {
    if (auto checked = validate_bundle_file(bundle.root, bundle.root / name); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
  }
  return bundle;
}

std::set<std::string> rolling_recheck(const std::optional<DirectoryVerificationCache>& cache,
                                      std::uint64_t budget,
                                      const std::map<std::string, Object>& objects) {
  std::set<std::string> result;
  if (!cache || budget == 0 || cache->entries.empty() || objects.empty()) return result;
  std::vector<std::pair<const std::string*, const Verified*>> records;
  for (const auto& [name, verified] : cache->entries) {
    if (objects.contains(name)) records.emplace_back(&name, &verified);
  }
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    if (a.second->generation != b.second->generation) {
      return a.second->generation < b.second->generation;
    }
    return *a.first < *b.first;
  });
  std::uint64_t sum = 0;
  for (const auto& [name, verified] : records) {
    sum = saturating_add(sum, verified->signature.size);
    if (!result.empty() && sum > budget) break;
    result.insert(*name);
  }
  return result;
}

std::set<std::string> MwickWriter::rolling_recheck(
    const std::map<std::string, Object>& objects) const {
  return store::rolling_recheck(dir_cache_, recheck_budget_, objects);
}

std::expected<SaveStats, FormatError> MwickWriter::save_dir_with(
    const marblewick_doc::Document& document, const fs::path& folder, const SaveOptions& options) {
  auto bundle = open_bundle(folder, lock_wait_);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  auto prepared = prepare(document, options.thumbnail.has_value(), options.composite.has_value());
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  auto preview_list = previews(options);
  if (!preview_list) return std::unexpected(std::move(preview_list.error()));
  return write_prepared(*bundle, *prepared, *preview_list, dir_cache_, recheck_budget_);
}

std::expected<SaveStats, FormatError> write_prepared(
    OpenBundle& bundle, const Prepared& prepared, const PreviewList& preview_list,
    std::optional<DirectoryVerificationCache>& dir_cache, std::uint64_t recheck_budget) {
  const fs::path& root = bundle.root;
  const std::set<std::string>& existing = bundle.existing;

  if (!dir_cache || !same_path(dir_cache->root, root)) {
    dir_cache = DirectoryVerificationCache{.root = root, .entries = {}, .save_counter = 0};
  }
  auto& cache = *dir_cache;
  if (cache.save_counter != std::numeric_limits<std::uint64_t>::max()) ++cache.save_counter;
  const std::uint64_t generation = cache.save_counter;
  const std::set<std::string> recheck =
      rolling_recheck(dir_cache, recheck_budget, prepared.objects);
  SaveStats stats = prepared.stats;
  for (const auto& [name, object] : prepared.objects) {
    const fs::path path = root / name;
    if (auto plain = plain_file_or_missing(path); !plain) return std::unexpected(plain.error());
    auto signature = path_signature(path);
    if (!signature) return std::unexpected(std::move(signature.error()));

    bool keep = false;
    if (existing.contains(name)) {
      const auto cached = cache.entries.find(name);
      if (!recheck.contains(name) && *signature && cached != cache.entries.end() &&
          cached->second.signature == **signature) {
        keep = true;
      } else {
        const int folder_fd = bundle.object_fds[object.is_tile() ? 0 : 1].get();
        std::optional<FileSignature> seen;
        auto matches = verify_object(folder_fd, path.filename().string(), path, object, seen);
        if (!matches) return std::unexpected(std::move(matches.error()));
        if (*matches) {
          keep = true;
          if (seen) cache.entries.insert_or_assign(name, Verified{generation, *seen});
        }
      }
    }
    if (keep) {
      if (object.is_tile()) ++stats.tiles_reused;
      continue;
    }
    std::vector<std::uint8_t> compressed;
    try {
      compressed = object.compressed();
    } catch (const std::bad_alloc&) {
      return std::unexpected(FormatError::io(OsError(OsErrorKind::OutOfMemory, "out of memory")));
    }
    if (auto written = write_bundle_file(root, path, compressed); !written) {
      return std::unexpected(std::move(written.error()));
    }
    auto written_signature = path_signature(path);
    if (!written_signature) return std::unexpected(std::move(written_signature.error()));
    if (*written_signature) {
      cache.entries.insert_or_assign(name, Verified{generation, **written_signature});
    } else {
      cache.entries.erase(name);
    }
    ++(object.is_tile() ? stats.tiles_written : stats.blobs_written);
  }

  for (const auto& [name, bytes] : preview_list) {
    if (auto written = write_bundle_file(root, root / name, bytes); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }

  auto gc = BundleGc::open(root);
  if (!gc) return std::unexpected(std::move(gc.error()));
  for (const auto sub : {"tiles", "blobs"}) {
    struct stat st {};
    const fs::path place = root / sub;
    if (::stat(place.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (auto flushed = confirm_flushed(place, place); !flushed) {
        return std::unexpected(std::move(flushed.error()));
      }
    }
  }
  if (auto written = write_bundle_file(root, root / "manifest.json", prepared.manifest); !written) {
    return std::unexpected(std::move(written.error()));
  }

  // The new manifest is in place: what it no longer names may go. Removal
  // failures leave the file and never fail the save.
  for (const auto name : kPreviews) {
    const bool kept = std::any_of(preview_list.begin(), preview_list.end(),
                                  [&](const auto& preview) { return preview.first == name; });
    if (!kept) (void)remove_bundle_file(root, root / name, *gc);
  }
  for (const auto& name : existing) {
    if (prepared.objects.contains(name)) continue;
    if (remove_bundle_file(root, root / name, *gc)) ++stats.removed;
    cache.entries.erase(name);
  }
  return stats;
}

}  // namespace marblewick_format::store
