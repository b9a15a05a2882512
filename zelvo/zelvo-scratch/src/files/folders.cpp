#include "zelvo/zelvo-scratch/src/files/folders.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "libs/base/files/fd.hpp"
#include "zelvo/zelvo-scratch/src/files/disks.hpp"
#include "zelvo/zelvo-scratch/src/files/synced.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::open_folder;

std::atomic<std::uint64_t> NONCE{1};

namespace {

std::optional<struct stat> look(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool looks_following(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool owned(const struct stat& st) {
  const auto uid = current_uid();
  return uid && st.st_uid == *uid;
}

bool owned_folder(const std::filesystem::path& path) {
  const auto st = look(path);
  return st && S_ISDIR(st->st_mode) && owned(*st);
}

std::string shown(const std::filesystem::path& path) {
  return utf8::lossy(paths::display_path(path).native());
}

std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home);
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

bool drive_root(std::string_view text) {
  // "C:\" or "C:/", kept as a text rule.
  return text.size() == 3 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) &&
         text[1] == ':' && (text[2] == '/' || text[2] == '\\');
}

bool absolute_text(std::string_view text) {
  const bool drive = text.size() >= 3 &&
                     ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) &&
                     text[1] == ':' && (text[2] == '/' || text[2] == '\\');
  return text.starts_with('/') || drive || text.starts_with("\\\\");
}

struct NamedFolders {
  std::mutex lock;
  std::vector<std::filesystem::path> list;
};

NamedFolders& named_folders() {
  static NamedFolders value;
  return value;
}

std::uint64_t now_ns() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  return static_cast<std::uint64_t>(secs.count()) * 1'000'000'000u +
         static_cast<std::uint64_t>(nanos.count());
}

}  // namespace

std::filesystem::path temp_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::filesystem::path(cache);
  if (auto home = home_folder()) return *home / ".cache";
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return std::filesystem::path(tmp);
  return "/tmp";
}

void ensure_temp_folder() {
  const std::filesystem::path folder = temp_folder();
  if (looks_following(folder)) return;
  // Create the missing levels one by one with 0700, as a cache folder is.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty() && !looks_following(at); at = at.parent_path()) {
    missing.push_back(at);
    if (at.parent_path() == at) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) ::mkdir(it->c_str(), 0700);
}

std::optional<uid_t> current_uid() {
  // Files this process creates belong to its effective user.
  static const std::optional<uid_t> uid = ::geteuid();
  return uid;
}

bool named_folder(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  if (name.empty()) name = path.parent_path().filename();  // a trailing "/"
  return name.native() == paths::named_folder_name();
}

std::filesystem::path resolve(const std::filesystem::path& location) {
  const std::filesystem::path d = paths::display_path(location);
  const std::string f = paths::named_folder_name();
  if (paths::means_system_temp(location)) return paths::display_path(temp_folder()) / f;

  const std::string text = utf8::lossy(d.native());
  bool volume_root = drive_root(text) || d.native() == "/";
  if (!volume_root) {
    // Listing the disks costs a mount table read: only for this test, and
    // only when the probe has published nothing.
    std::vector<DiskInfo> disks = published_disks();
    if (disks.empty()) disks = discover_disks(false);
    const std::string identity = paths::lexical_identity(d);
    const auto mine = paths::components(identity);
    for (const DiskInfo& disk : disks) {
      const std::string mount = paths::lexical_identity(disk.mount);
      if (paths::components(mount) == mine) {
        volume_root = true;
        break;
      }
    }
  }
  const std::filesystem::path candidate = volume_root ? d / f : d;
  if (absolute_text(candidate.native())) return candidate;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(candidate, ec);
  if (ec || absolute.empty()) return candidate;
  return paths::display_path(absolute);
}

std::string user_name() {
  const char* value = std::getenv("USERNAME");
  if (value == nullptr) value = std::getenv("USER");
  const std::string raw = value != nullptr ? utf8::lossy(value) : std::string("user");
  std::string out;
  std::size_t pos = 0;
  while (pos < raw.size() && out.size() < 64) {
    const auto c = utf8::next(raw, pos);
    if (!c) break;  // cannot happen: raw is valid UTF-8
    const bool keep = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                      (*c >= '0' && *c <= '9') || *c == '-';
    out += keep ? static_cast<char>(*c) : '_';
  }
  return out;
}

std::filesystem::path user_root(const std::filesystem::path& base) {
  return base / fmt::format("zelvo-scratch-{}", user_name());
}

std::expected<void, Error> private_dir(const std::filesystem::path& folder) {
  auto st = look(folder);
  if (!st) {
    if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(Error::from_errno(errno));
  } else if (!S_ISDIR(st->st_mode)) {
    return std::unexpected(Error::unavailable(fmt::format("unsafe scratch directory: {}", shown(folder))));
  }
  st = look(folder);
  if (!st) return std::unexpected(Error::from_errno(errno));
  if (!S_ISDIR(st->st_mode)) {
    return std::unexpected(Error::unavailable(fmt::format("unsafe scratch directory: {}", shown(folder))));
  }
  if (!owned(*st)) return std::unexpected(Error::unavailable("scratch directory belongs to another user"));
  if ((st->st_mode & 077) != 0) {
    // Change the folder that was checked, not whatever a link put there now.
    auto fd = open_folder(folder);
    if (!fd) return std::unexpected(Error::from_system(fd.error()));
    struct stat now {};
    if (::fstat(fd->get(), &now) != 0) return std::unexpected(Error::from_errno(errno));
    if (now.st_dev != st->st_dev || now.st_ino != st->st_ino || !owned(now)) {
      return std::unexpected(Error::unavailable("scratch directory belongs to another user"));
    }
    if (::fchmod(fd->get(), 0700) != 0) return std::unexpected(Error::from_errno(errno));
  }
  return {};
}

std::expected<void, Error> ensure_base(const std::filesystem::path& base) {
  const bool named = named_folder(base);
  if (named || !looks_following(base)) {
    if (auto made = private_dir(base); !made) return made;
  }
  const auto st = look(base);
  if (!st) return std::unexpected(Error::from_errno(errno));
  if (!S_ISDIR(st->st_mode)) {
    return std::unexpected(Error::unavailable(fmt::format("{} is not a local directory", shown(base))));
  }
  if (named) {
    NamedFolders& folders = named_folders();
    std::lock_guard guard(folders.lock);
    if (std::find(folders.list.begin(), folders.list.end(), base) == folders.list.end()) {
      folders.list.push_back(base);
    }
  }
  return {};
}

Error synced_temp_error() {
  return Error::unavailable(
      "the system temporary folder is synchronized to cloud storage. Choose another local "
      "scratch disk in Performance preferences.");
}

std::expected<std::filesystem::path, Error> prepare_scratch_folder(
    const std::filesystem::path& location) {
  const bool temp = paths::means_system_temp(location);
  if (temp) ensure_temp_folder();
  const std::filesystem::path base = resolve(location);
  if (temp && is_synced_path(base)) return std::unexpected(synced_temp_error());
  if (auto ok = ensure_base(base); !ok) return std::unexpected(ok.error());
  return paths::display_path(base);
}

std::vector<std::filesystem::path> take_named_folders() {
  NamedFolders& folders = named_folders();
  std::lock_guard guard(folders.lock);
  return std::exchange(folders.list, {});
}

void remove_empty_base(const std::filesystem::path& base) {
  if (!named_folder(base)) return;
  const std::filesystem::path root = user_root(base);
  if (owned_folder(root)) ::rmdir(root.c_str());
  if (owned_folder(base)) ::rmdir(base.c_str());
}

std::uint64_t next_nonce_raw() {
  const std::uint64_t taken = NONCE.fetch_add(1);
  return std::rotl(taken, 17) ^ now_ns();
}

std::uint64_t next_nonce() {
  const std::uint64_t nonce = next_nonce_raw();
  return nonce == 0 ? 1 : nonce;
}

}  // namespace zelvo_scratch::files
