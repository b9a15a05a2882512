#include "zelvo/zelvo-photo-history/src/archive.hpp"

#include "libs/base/json/define.hpp"
#include "libs/base/json/parse.hpp"

#include <fmt/format.h>

#include <limits>
#include <unordered_set>

MW_JSON_ENTRY_POINTS(zelvo_zovov_history::archive::HistoryLayerTarget);
MW_JSON_ENTRY_POINTS(zelvo_zovov_history::archive::HistoryEntry);
MW_JSON_ENTRY_POINTS(zelvo_zovov_history::archive::HistoryObject);
MW_JSON_ENTRY_POINTS(zelvo_zovov_history::archive::HistoryIndex);

namespace zelvo_zovov_history::archive {
namespace {

// The index nests five levels (index, states, entry, layers, selected); the
// bound leaves room for unknown members without letting a hostile text
// nest deeply.
constexpr marblewick_base::json::Limits kIndexJsonLimits{
    .depth = 16, .values = std::numeric_limits<std::size_t>::max()};

// ZIP without its 64-bit extension counts entries in 16 bits; the archive
// also holds "manifest.json" and the index.
constexpr std::uint64_t kMaxStatesAndObjects = 65'533;

bool is_lower_hex(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::expected<void, ArchiveError> validate_state(const HistoryEntry& state,
                                                 const ArchiveLimits& limits,
                                                 std::unordered_set<std::uint64_t>& ids) {
  if (!ids.insert(state.id).second) {
    return std::unexpected(ArchiveError::invalid(fmt::format("duplicate state id {}", state.id)));
  }
  if (state.manifest != state_manifest_name(state.id) || state.manifest_blake3.size() != 64 ||
      !is_lower_hex(state.manifest_blake3)) {
    return std::unexpected(
        ArchiveError::invalid(fmt::format("invalid manifest reference for state {}", state.id)));
  }
  if (state.label.size() > limits.max_label_bytes) {
    return std::unexpected(
        ArchiveError::limit(fmt::format("state {} label is too long", state.id)));
  }
  const auto& selected = state.layers.selected;
  if (selected.size() > limits.max_layer_targets) {
    return std::unexpected(
        ArchiveError::limit(fmt::format("state {} has too many layer targets", state.id)));
  }
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(selected.size());
  for (const auto layer : selected) {
    if (!seen.insert(layer).second) {
      return std::unexpected(
          ArchiveError::invalid(fmt::format("state {} repeats a layer target", state.id)));
    }
  }
  return {};
}

}  // namespace

std::string ArchiveError::to_string() const {
  switch (kind) {
    case Kind::Invalid:
      return fmt::format("invalid history archive: {}", message);
    case Kind::Limit:
      return fmt::format("history archive limit exceeded: {}", message);
    case Kind::Version:
      break;
  }
  return fmt::format("history archive version {} is newer than supported version {}", version,
                     kVersion);
}

std::optional<std::string_view> object_hash(std::string_view name) {
  constexpr std::string_view kSuffix = ".zst";
  if (name.size() != 74) return std::nullopt;
  if (!name.starts_with("tiles/") && !name.starts_with("blobs/")) return std::nullopt;
  if (!name.ends_with(kSuffix)) return std::nullopt;
  const auto hash = name.substr(6, 64);
  if (!is_lower_hex(hash)) return std::nullopt;
  return hash;
}

std::string state_manifest_name(std::uint64_t id) {
  return fmt::format("history/states/{}.json", id);
}

std::expected<void, ArchiveError> HistoryIndex::validate(const ArchiveLimits& limits) const {
  if (version >= 2) return std::unexpected(ArchiveError::newer_version(version));
  if (version != kVersion || capability != kCapability) {
    return std::unexpected(ArchiveError::invalid("unsupported history schema or capability"));
  }
  if (states.empty() || cursor >= states.size()) {
    return std::unexpected(ArchiveError::invalid("history has no state at its cursor"));
  }
  if (states.size() > limits.max_states) {
    return std::unexpected(ArchiveError::limit(
        fmt::format("{} states (maximum {})", states.size(), limits.max_states)));
  }
  if (objects.size() > limits.max_objects) {
    return std::unexpected(ArchiveError::limit(
        fmt::format("{} objects (maximum {})", objects.size(), limits.max_objects)));
  }
  if (states.size() + objects.size() > kMaxStatesAndObjects) {
    return std::unexpected(ArchiveError::limit("more than 65,535 ZIP entries"));
  }

  std::unordered_set<std::uint64_t> ids;
  ids.reserve(states.size());
  for (const auto& state : states) {
    if (auto checked = validate_state(state, limits, ids); !checked) return checked;
  }

  std::unordered_set<std::string_view> paths;
  paths.reserve(objects.size());
  std::uint64_t encoded = 0;
  std::uint64_t decoded = 0;
  for (const auto& object : objects) {
    if (!object_hash(object.path) || !paths.insert(object.path).second) {
      return std::unexpected(
          ArchiveError::invalid(fmt::format("invalid or duplicate object `{}`", object.path)));
    }
    if (object.encoded_bytes > limits.max_object_bytes ||
        object.decoded_bytes > limits.max_object_bytes) {
      return std::unexpected(
          ArchiveError::limit(fmt::format("object `{}` is too large", object.path)));
    }
    if (__builtin_add_overflow(encoded, object.encoded_bytes, &encoded)) {
      return std::unexpected(ArchiveError::limit("encoded size overflow"));
    }
    if (__builtin_add_overflow(decoded, object.decoded_bytes, &decoded)) {
      return std::unexpected(ArchiveError::limit("decoded size overflow"));
    }
    if (encoded > limits.max_archive_bytes || decoded > limits.max_decoded_bytes) {
      return std::unexpected(ArchiveError::limit("total object size exceeds archive budget"));
    }
  }
  return {};
}

std::string index_text(const HistoryIndex& index) {
  return marblewick_base::json::to_text(index, marblewick_base::json::Layout::Compact);
}

std::expected<HistoryIndex, std::string> read_index(std::string_view text) {
  auto tree = marblewick_base::json::parse_refusing_duplicates(text, kIndexJsonLimits);
  if (!tree) return std::unexpected(std::move(tree.error().message));
  return marblewick_base::json::read<HistoryIndex>(*tree);
}

}  // namespace zelvo_zovov_history::archive
