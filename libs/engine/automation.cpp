#include "libs/engine/automation.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace marblewick_engine::automation {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> canonical_path(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return out;
}

// Where `path` really points: the whole path when it exists (links
// followed), else its canonical parent with the last component.
std::optional<fs::path> resolve(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) return canonical_path(path);
  const std::optional<fs::path> parent = canonical_path(path.parent_path());
  if (!parent) return std::nullopt;
  return *parent / name;
}

bool inside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

std::expected<void, EngineError> check_paths(std::string_view id,
                                             std::span<const commands::PathParam> keys,
                                             const nlohmann::json& params,
                                             const std::optional<std::string>& root,
                                             std::string_view direction) {
  if (!params.is_object()) return {};
  for (const commands::PathParam& key : keys) {
    const auto it = params.find(key.key);
    if (it == params.end() || !it->is_string()) continue;
    const std::string& value = it->get_ref<const std::string&>();
    if (std::find(key.words.begin(), key.words.end(), value) != key.words.end()) continue;
    if (!root || !beneath(value, *root)) {
      return std::unexpected(EngineError::unavailable(
          std::string(id),
          fmt::format("automation may not {} `{}`: it is outside the granted folder", direction,
                      value)));
    }
  }
  return {};
}

}  // namespace

marblewick_base::ContextSlot<std::optional<Grant>>& current() {
  static marblewick_base::ContextSlot<std::optional<Grant>> slot{std::nullopt};
  return slot;
}

Scope scope(Grant grant) { return current().scoped(std::move(grant)); }

bool beneath(const std::string& path, const std::string& root) {
  const std::optional<fs::path> resolved = resolve(path);
  const std::optional<fs::path> base = canonical_path(root);
  return resolved && base && inside(*resolved, *base);
}

std::expected<void, EngineError> check(const commands::CommandSpec& row,
                                       const nlohmann::json& params) {
  const std::optional<Grant>& grant = current().get();
  if (!grant) return {};
  const std::string id(row.id);
  if (!row.access.classified) {
    return std::unexpected(EngineError::unavailable(
        id, "automation may not run a command that does not state what it touches"));
  }
  if (row.access.has(commands::Access::RunsPrograms) && !grant->programs) {
    return std::unexpected(
        EngineError::unavailable(id, "automation has no grant to run programs"));
  }
  if (auto r = check_paths(id, row.access.reads, params, grant->read_root, "read"); !r) return r;
  return check_paths(id, row.access.writes, params, grant->write_root, "write");
}

}  // namespace marblewick_engine::automation
