#include "libs/base/files/fd.hpp"
#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/base/utf8.hpp"
#include "libs/format/autosave.hpp"
#include "libs/format/autosave/folder.hpp"
#include "libs/format/store/manifest_check.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace marblewick_format::autosave {
namespace {

namespace fs = std::filesystem;

// A sidecar is a handful of short members; anything longer is not ours.
constexpr std::size_t kMaxSidecarBytes = 1048576;
constexpr std::uint64_t kMaxManifestBytes = 268435456;
constexpr marblewick_base::json::Limits kSidecarJsonLimits{
    .depth = 4, .values = std::numeric_limits<std::size_t>::max()};

std::optional<RecoveryInfo> read_sidecar(const fs::path& path) {
  auto file = marblewick_base::files::open_regular(path, O_RDONLY);
  if (!file) return std::nullopt;
  std::string text(kMaxSidecarBytes + 1, '\0');
  const std::size_t got = marblewick_base::files::read_full(
      file->get(), std::as_writable_bytes(std::span(text.data(), text.size())));
  if (got > kMaxSidecarBytes) return std::nullopt;
  text.resize(got);
  auto tree = marblewick_base::json::parse_refusing_duplicates(text, kSidecarJsonLimits);
  if (!tree) return std::nullopt;
  auto info = marblewick_base::json::read<RecoveryInfo>(*tree);
  if (!info) return std::nullopt;
  return std::move(*info);
}

// The document's name from the bundle's manifest.json, read through the
// bundle's own source under the manifest limit and checked for depth.
std::optional<std::string> manifest_document_name(const fs::path& bundle) {
  store::DirSource source(bundle);
  auto bytes = source.get("manifest.json", kMaxManifestBytes);
  if (!bytes) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!store::check_manifest_depth(text)) return std::nullopt;
  auto tree = marblewick_base::json::parse(text);
  if (!tree || !tree->is_object()) return std::nullopt;
  const auto document = tree->find("document");
  if (document == tree->end() || !document->is_object()) return std::nullopt;
  const auto name = document->find("name");
  if (name == document->end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

bool is_plain_file(const fs::path& path, struct stat* st = nullptr) {
  struct stat own {};
  if (st == nullptr) st = &own;
  return ::lstat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

}  // namespace

std::optional<RecoveryEntry> sidecar_entry(const fs::path& dir, std::string_view stem,
                                           const fs::path& bundle) {
  auto info = read_sidecar(dir / fmt::format("{}.json", stem));
  if (!info || sanitize(info->key) != info->key || info->key != stem) return std::nullopt;
  // manifest.json itself, never a link to one.
  if (!is_plain_file(bundle / "manifest.json")) return std::nullopt;
  return RecoveryEntry{std::move(*info), bundle};
}

std::optional<RecoveryEntry> sidecarless_entry(const fs::path& dir, const fs::path& bundle) {
  const fs::path name = bundle.filename();
  const std::string text = name.string();
  if (text.empty() || text == "." || text == ".." || !marblewick_base::is_utf8(text) ||
      !text.ends_with(".mwick") || text.size() <= 6) {
    return std::nullopt;
  }
  const std::string stem = text.substr(0, text.size() - 6);
  struct stat st {};
  if (::lstat(bundle.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  if (sanitize(stem) != stem) return std::nullopt;
  // Anything at the sidecar's name, readable or not, rules the manifest out.
  if (::lstat((dir / fmt::format("{}.json", stem)).c_str(), &st) == 0 || errno != ENOENT) {
    return std::nullopt;
  }
  struct stat manifest_st {};
  if (!is_plain_file(bundle / "manifest.json", &manifest_st)) return std::nullopt;
  auto document_name = manifest_document_name(bundle);
  if (!document_name) return std::nullopt;
  const auto seconds = manifest_st.st_mtim.tv_sec;
  return RecoveryEntry{
      RecoveryInfo{.key = stem,
                   .document_name = std::move(*document_name),
                   .original_path = std::nullopt,
                   .saved_at = seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0,
                   .revision = 0},
      bundle};
}

std::vector<RecoveryEntry> list_recovery(const fs::path& dir) {
  std::set<std::string> stems;
  for (const auto& name : folder_names(dir)) {
    if (!marblewick_base::is_utf8(name)) continue;
    if (name.ends_with(".json")) {
      stems.insert(name.substr(0, name.size() - 5));
    } else if (name.ends_with(".mwick")) {
      stems.insert(name.substr(0, name.size() - 6));
    }
  }
  std::vector<RecoveryEntry> entries;
  for (const auto& stem : stems) {
    const fs::path bundle = dir / fmt::format("{}.mwick", stem);
    auto entry = sidecar_entry(dir, stem, bundle);
    if (!entry) entry = sidecarless_entry(dir, bundle);
    // A sidecar written between the two attempts is found now.
    if (!entry) entry = sidecar_entry(dir, stem, bundle);
    if (entry) entries.push_back(std::move(*entry));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.info.saved_at != b.info.saved_at) return a.info.saved_at > b.info.saved_at;
    return a.info.key < b.info.key;
  });
  return entries;
}

}  // namespace marblewick_format::autosave
