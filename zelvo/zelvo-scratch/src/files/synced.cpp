#include "zelvo/zelvo-scratch/src/files/synced.hpp"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::files {
namespace {

constexpr std::array<const char*, 5> kSyncVariables = {"OneDrive", "OneDriveConsumer",
                                                       "OneDriveCommercial", "DROPBOX",
                                                       "GOOGLE_DRIVE"};

std::filesystem::path shown_location(const std::filesystem::path& location) {
  return paths::display_path(paths::means_system_temp(location) ? temp_folder() : location);
}

bool synced_component(std::string_view component) {
  std::string c(component);
  utf8::ascii_lower_in_place(c);
  return c == "dropbox" || c == "googledrive" || c == "google drive" || c.starts_with("onedrive") ||
         c.starts_with("google drive -");
}

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

}  // namespace

bool is_synced_path_lexical(const std::filesystem::path& location) {
  const std::filesystem::path d = shown_location(location);
  const std::string identity = paths::lexical_identity(d);
  for (std::string_view component : paths::components(identity)) {
    if (synced_component(component)) return true;
  }
  for (const char* name : kSyncVariables) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    if (paths::lexical_match_depth(d, value)) return true;
  }
  return false;
}

bool is_synced_path(const std::filesystem::path& location) {
  const std::filesystem::path d = shown_location(location);
  if (is_synced_path_lexical(d)) return true;
  std::filesystem::path at = d;
  while (true) {
    if (auto resolved = resolved_path(at)) return is_synced_path_lexical(*resolved);
    std::filesystem::path parent = at.parent_path();
    if (parent.empty() || parent == at) return false;
    at = std::move(parent);
  }
}

}  // namespace zelvo_scratch::files
