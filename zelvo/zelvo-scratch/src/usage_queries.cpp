#include "zelvo/zelvo-scratch/src/usage_queries.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <string_view>

#include "zelvo/zelvo-scratch/src/files/disks.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch {
namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "C:\" or "C:/", kept as a text rule (as the session opening reads it).
bool drive_root(std::string_view text) {
  return text.size() == 3 && letter(text[0]) && text[1] == ':' && (text[2] == '/' || text[2] == '\\');
}

bool absolute_text(std::string_view text) {
  return text.starts_with('/') || text.starts_with("\\\\") ||
         (text.size() >= 3 && letter(text[0]) && text[1] == ':' && (text[2] == '/' || text[2] == '\\'));
}

bool published_mount(const std::filesystem::path& folder) {
  const std::string mine = paths::lexical_identity(folder);
  const auto components = paths::components(mine);
  for (const files::DiskInfo& disk : files::published_disks()) {
    const std::string mount = paths::lexical_identity(disk.mount);
    if (paths::components(mount) == components) return true;
  }
  return false;
}

std::optional<Manager::DiskUsage> cached_line(const std::filesystem::path& value) {
  return Manager::global()->cached_usage(paths::lexical_identity(cached_disk_folder(value)));
}

}  // namespace

UsageStats usage_stats() { return Manager::global()->quick_stats(); }

std::filesystem::path cached_disk_folder(const std::filesystem::path& value) {
  const std::string named = paths::named_folder_name();
  if (paths::means_system_temp(value)) return paths::display_path(files::temp_folder()) / named;
  const std::filesystem::path shown = paths::display_path(value);
  const std::string text = utf8::lossy(shown.native());
  const bool root = text == "/" || drive_root(text) || published_mount(shown);
  const std::filesystem::path folder = root ? shown / named : shown;
  if (absolute_text(folder.native())) return folder;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return ec || absolute.empty() ? folder : paths::display_path(absolute);
}

std::uint64_t disk_usage_cached(const std::filesystem::path& value) {
  const auto line = cached_line(value);
  return line ? line->bytes : 0;
}

bool disk_session_active_cached(const std::filesystem::path& value) {
  const auto line = cached_line(value);
  return line && line->current;
}

}  // namespace zelvo_scratch
