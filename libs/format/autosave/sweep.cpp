#include "libs/base/files/fd.hpp"
#include "libs/base/utf8.hpp"
#include "libs/format/autosave.hpp"
#include "libs/format/autosave/folder.hpp"
#include "libs/format/store/cleanup.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marblewick_format::autosave {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTempEnding = ".mwsave.tmp";

// The process id inside ".{name}.{pid}-{n}.mwsave.tmp", or nothing.
std::optional<std::uint32_t> temp_file_pid(std::string_view name) {
  if (!marblewick_base::is_utf8(name) || !name.starts_with('.') || name.size() <= 11 ||
      !name.ends_with(kTempEnding)) {
    return std::nullopt;
  }
  const std::string_view inner = name.substr(1, name.size() - 1 - kTempEnding.size());
  const auto dot = inner.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view tail = inner.substr(dot + 1);
  const auto dash = tail.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view digits = tail.substr(0, dash);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

// Whether metadata read without following a link shows a modification at
// least `min_age` ago (never for a time in the future).
bool old_enough(const struct stat& st, std::chrono::nanoseconds min_age) {
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  const auto now = std::chrono::system_clock::now();
  if (modified > now) return false;
  return now - modified >= min_age;
}

// sweep_temp_file for `name` in the folder open as `dir_fd`: checked and
// removed relative to that folder, so a folder swapped for a link meanwhile
// is never followed.
void sweep_temp_at(int dir_fd, const std::string& name, std::chrono::nanoseconds min_age) {
  const auto pid = temp_file_pid(name);
  if (!pid || *pid == static_cast<std::uint32_t>(::getpid())) return;
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (old_enough(st, min_age)) ::unlinkat(dir_fd, name.c_str(), 0);
}

void sweep_files_at(int dir_fd, std::chrono::nanoseconds min_age) {
  for (const auto& entry : folder_entries_at(dir_fd)) {
    if (entry.kind == EntryKind::File) sweep_temp_at(dir_fd, entry.name, min_age);
  }
}

marblewick_base::files::Fd open_child_folder(int parent_fd, const std::string& name) {
  return marblewick_base::files::Fd(
      ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

bool untouched_for(const fs::path& path, std::chrono::nanoseconds min_age, bool missing_counts) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return missing_counts && errno == ENOENT;
  return old_enough(st, min_age);
}

void sweep_temp_file(const fs::path& path, std::chrono::nanoseconds min_age) {
  const auto pid = temp_file_pid(path.filename().string());
  if (!pid || *pid == static_cast<std::uint32_t>(::getpid())) return;
  if (untouched_for(path, min_age, false)) ::unlink(path.c_str());
}

void sweep_orphans(const fs::path& dir, std::chrono::nanoseconds min_age) {
  auto folder = marblewick_base::files::open_folder(dir);
  if (!folder) return;
  std::vector<std::string> noted;
  for (const auto& entry : folder_entries_at(folder->get())) {
    if (entry.kind == EntryKind::File) {
      sweep_temp_at(folder->get(), entry.name, min_age);
      continue;
    }
    if (entry.kind != EntryKind::Folder) continue;
    const std::string& name = entry.name;
    if (!marblewick_base::is_utf8(name) || !name.ends_with(".mwick") || name.size() <= 6) continue;
    const std::string stem = name.substr(0, name.size() - 6);
    if (sanitize(stem) != stem) continue;
    const fs::path bundle = dir / name;
    struct stat st {};
    const bool no_sidecar =
        ::lstat((dir / fmt::format("{}.json", stem)).c_str(), &st) != 0 && errno == ENOENT;
    if (no_sidecar && !sidecarless_entry(dir, bundle) && untouched_for(bundle, min_age, true) &&
        untouched_for(bundle / "tiles", min_age, true) &&
        untouched_for(bundle / "blobs", min_age, true)) {
      // Through the folder's descriptor: a link swapped in meanwhile is
      // removed as itself, never followed.
      (void)store::remove_tree_at(folder->get(), name);
      continue;
    }
    noted.push_back(name);
  }
  // The bundles kept, and their tiles and blobs folders, each opened from
  // its parent without following a link.
  for (const auto& name : noted) {
    const auto bundle = open_child_folder(folder->get(), name);
    if (!bundle) continue;
    sweep_files_at(bundle.get(), min_age);
    for (const char* sub : {"tiles", "blobs"}) {
      const auto objects = open_child_folder(bundle.get(), sub);
      if (objects) sweep_files_at(objects.get(), min_age);
    }
  }
}

}  // namespace marblewick_format::autosave
