#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>

#include "libs/base/files/fd.hpp"
#include "libs/base/utf8.hpp"
#include "libs/format/autosave.hpp"
#include "libs/format/autosave/folder.hpp"
#include "libs/format/store/cleanup.hpp"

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

void sweep_files_in(const fs::path& folder, std::chrono::nanoseconds min_age) {
  for (const auto& entry : folder_entries(folder)) {
    if (entry.kind == EntryKind::File) sweep_temp_file(folder / entry.name, min_age);
  }
}

}  // namespace

bool untouched_for(const fs::path& path, std::chrono::nanoseconds min_age, bool missing_counts) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return missing_counts && errno == ENOENT;
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  const auto now = std::chrono::system_clock::now();
  if (modified > now) return false;
  return now - modified >= min_age;
}

void sweep_temp_file(const fs::path& path, std::chrono::nanoseconds min_age) {
  const auto pid = temp_file_pid(path.filename().string());
  if (!pid || *pid == static_cast<std::uint32_t>(::getpid())) return;
  if (untouched_for(path, min_age, false)) ::unlink(path.c_str());
}

void sweep_orphans(const fs::path& dir, std::chrono::nanoseconds min_age) {
  auto folder = marblewick_base::files::open_folder(dir);
  if (!folder) return;
  std::vector<fs::path> noted;
  for (const auto& entry : folder_entries(dir)) {
    if (entry.kind == EntryKind::File) {
      sweep_temp_file(dir / entry.name, min_age);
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
    noted.push_back(bundle);
    noted.push_back(bundle / "tiles");
    noted.push_back(bundle / "blobs");
  }
  for (const auto& place : noted) sweep_files_in(place, min_age);
}

}  // namespace marblewick_format::autosave
