#include "zelvo/zelvo-scratch/src/files/owner.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::open_regular;
using marblewick_base::files::open_folder;
namespace {

std::optional<struct stat> look(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool owned(const struct stat& st) {
  const auto uid = current_uid();
  return uid && st.st_uid == *uid;
}

bool owned_folder(const std::filesystem::path& path) {
  const auto st = look(path);
  return st && S_ISDIR(st->st_mode) && owned(*st);
}

bool small_owned_file(const struct stat& st) {
  return S_ISREG(st.st_mode) && owned(st) && st.st_size >= 0 &&
         static_cast<std::uint64_t>(st.st_size) <= kMarkerMaxBytes;
}

std::string folder_name(const std::filesystem::path& session) {
  std::filesystem::path name = session.filename();
  if (name.empty()) name = session.parent_path().filename();
  return name.native();
}

template <typename T>
std::optional<T> parse_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(value, T{10}, &value) ||
        __builtin_add_overflow(value, static_cast<T>(c - '0'), &value)) {
      return std::nullopt;
    }
  }
  return value;
}

// Up to kMarkerMaxBytes + 1 bytes from the start of the file, so a longer
// marker shows as one.
std::optional<std::string> read_marker_bytes(int fd) {
  std::string text(kMarkerMaxBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  if (got > kMarkerMaxBytes) return std::nullopt;
  return text;
}

std::optional<std::uint32_t> check_marker_text(const std::optional<std::string>& text,
                                               const std::filesystem::path& session) {
  if (!text || !utf8::valid(*text)) return std::nullopt;
  return parse_marker(*text, folder_name(session));
}

Error unavailable(std::string_view text) { return Error::unavailable(std::string(text)); }

}  // namespace

std::string session_folder_name(std::uint32_t pid, std::uint64_t nonce) {
  return fmt::format("session-{}-{}", pid, nonce);
}

std::string marker_text(std::uint32_t pid, std::uint64_t nonce) {
  return fmt::format("{}\n{}\n{}\n", kMarkerMagic, pid, nonce);
}

std::optional<std::uint32_t> parse_marker(std::string_view text, std::string_view folder) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(pos));  // a last line without line feed
      break;
    }
    std::string_view line = text.substr(pos, lf - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    pos = lf + 1;
  }
  if (lines.size() != 3 || lines[0] != kMarkerMagic) return std::nullopt;
  const auto pid = parse_number<std::uint32_t>(lines[1]);
  const auto nonce = parse_number<std::uint64_t>(lines[2]);
  if (!pid || *pid == 0 || !nonce || *nonce == 0) return std::nullopt;
  if (folder != session_folder_name(*pid, *nonce)) return std::nullopt;
  return pid;
}

bool scratch_file_name(std::string_view name) {
  if (name == kMarkerName) return true;
  if (!name.starts_with("tile-")) return false;
  name.remove_prefix(5);
  if (name.ends_with(".block")) {
    name.remove_suffix(6);
  } else if (name.ends_with(".part")) {
    name.remove_suffix(5);
  } else {
    return false;
  }
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

bool process_exists(std::uint32_t pid) {
  // kill() with 0 or a negative id addresses process groups: never ask it.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;  // exists, belongs to someone else
}

std::optional<std::uint32_t> read_owner(const std::filesystem::path& session) {
  if (!owned_folder(session)) return std::nullopt;
  const std::filesystem::path marker = session / kMarkerName;
  const auto st = look(marker);
  if (!st || !small_owned_file(*st)) return std::nullopt;
  struct stat opened {};
  auto fd = open_regular(marker, O_RDONLY, &opened);
  if (!fd || !small_owned_file(opened)) return std::nullopt;
  return check_marker_text(read_marker_bytes(fd->get()), session);
}

bool read_locked_owner(const std::filesystem::path& session, const Fd& marker) {
  if (!owned_folder(session)) return false;
  struct stat st {};
  if (::fstat(marker.get(), &st) != 0 || !small_owned_file(st)) return false;
  return check_marker_text(read_marker_bytes(marker.get()), session).has_value();
}

std::expected<Fd, Error> lock_owner(const std::filesystem::path& session) {
  if (!read_owner(session)) return std::unexpected(unavailable("scratch ownership marker is invalid"));
  auto fd = open_regular(session / kMarkerName, O_RDWR);
  if (!fd) return std::unexpected(Error::from_system(fd.error()));
  int locked;
  do {
    locked = ::flock(fd->get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return std::unexpected(unavailable("scratch session is in use or cannot be locked"));
  if (!read_locked_owner(session, *fd)) {
    return std::unexpected(unavailable("scratch ownership marker changed"));
  }
  return std::move(*fd);
}

std::expected<void, Error> remove_owned_dir(const std::filesystem::path& session, const Fd& lock) {
  if (!read_locked_owner(session, lock)) {
    return std::unexpected(unavailable("scratch ownership marker is invalid"));
  }
  // Every step works relative to the folder that was opened, so a link put
  // in its place cannot redirect a deletion.
  auto folder = open_folder(session);
  if (!folder) return std::unexpected(Error::from_system(folder.error()));
  const int listing_fd = ::fcntl(folder->get(), F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) return std::unexpected(Error::from_errno(errno));
  DIR* dir = ::fdopendir(listing_fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(listing_fd);
    return std::unexpected(Error::from_errno(error));
  }
  std::vector<std::string> names;
  int list_error = 0;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      list_error = errno;
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  if (list_error != 0) return std::unexpected(Error::from_errno(list_error));

  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(folder->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(Error::from_errno(errno));
    }
    if (!S_ISREG(st.st_mode) || !owned(st) || !utf8::valid(name) || !scratch_file_name(name)) {
      return std::unexpected(unavailable("scratch directory contains an unowned entry"));
    }
  }
  for (const std::string& name : names) {
    if (name == kMarkerName) continue;
    if (::unlinkat(folder->get(), name.c_str(), 0) != 0) return std::unexpected(Error::from_errno(errno));
  }
  if (::unlinkat(folder->get(), std::string(kMarkerName).c_str(), 0) != 0) {
    return std::unexpected(Error::from_errno(errno));
  }
  if (::rmdir(session.c_str()) != 0) return std::unexpected(Error::from_errno(errno));
  return {};
}

std::expected<std::size_t, Error> cleanup_stale(const std::filesystem::path& location) {
  const std::filesystem::path resolved = resolve(location);
  std::vector<std::filesystem::path> candidates{
      resolved,
      paths::means_system_temp(location) ? temp_folder() : paths::display_path(location)};
  if (named_folder(resolved)) candidates.push_back(resolved.parent_path());
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  const auto own_pid = static_cast<std::uint32_t>(::getpid());
  std::size_t removed = 0;
  for (const std::filesystem::path& candidate : candidates) {
    const auto st = look(candidate);
    if (!st || !S_ISDIR(st->st_mode)) continue;
    const std::filesystem::path root = user_root(candidate);
    if (!owned_folder(root)) continue;

    std::error_code ec;
    std::vector<std::filesystem::path> sessions;
    std::filesystem::directory_iterator it(root, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      sessions.push_back(root / it->path().filename());
    }
    if (ec) return std::unexpected(Error::from_system(ec));

    for (const std::filesystem::path& session : sessions) {
      const auto pid = read_owner(session);
      if (!pid || *pid == own_pid) continue;
      if (process_exists(*pid)) continue;
      auto lock = lock_owner(session);
      if (!lock) continue;
      if (remove_owned_dir(session, *lock)) ++removed;
    }
  }
  return removed;
}

}  // namespace zelvo_scratch::files
