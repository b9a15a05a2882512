#pragma once
// The index of an editable-history archive ("history/index.json"): its
// records with their JSON form, the object name rule, the archive's limits
// and the check every index passes before an archive is written and after
// one is read. Nothing here keeps state; every function may run on any
// thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/base/json/fields.hpp"

namespace zelvo_zovov_history::archive {

// The one version this build writes and reads.
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::string_view kCapability = "zelvo.zovov.editable-history";
inline constexpr std::string_view kIndexEntry = "history/index.json";

// The ten limits of an archive. The history save and open commands pass
// these defaults; `validate` reads the seven whose meaning names it.
struct ArchiveLimits {
  // The whole archive; the sum of the objects' encoded sizes.
  std::uint64_t max_archive_bytes = 2'147'483'648;
  // The text of "history/index.json".
  std::uint64_t max_index_bytes = 8'388'608;
  std::uint64_t max_states = 256;
  std::uint64_t max_objects = 60'000;
  // One state manifest.
  std::uint64_t max_manifest_bytes = 67'108'864;
  // All state manifests together.
  std::uint64_t max_manifests_bytes = 268'435'456;
  // One object, encoded and decoded.
  std::uint64_t max_object_bytes = 536'870'912;
  // Sum of the objects' decoded sizes.
  std::uint64_t max_decoded_bytes = 4'294'967'296;
  // One state label, in bytes of UTF-8.
  std::uint64_t max_label_bytes = 4'096;
  // Selected layer ids of one state.
  std::uint64_t max_layer_targets = 65'536;
};

struct ArchiveError {
  enum class Kind { Invalid, Limit, Version };
  Kind kind = Kind::Invalid;
  // Invalid and Limit.
  std::string message;
  // Version: the version the index names.
  std::uint32_t version = 0;

  static ArchiveError invalid(std::string message) {
    return {Kind::Invalid, std::move(message), 0};
  }
  static ArchiveError limit(std::string message) { return {Kind::Limit, std::move(message), 0}; }
  static ArchiveError newer_version(std::uint32_t found) { return {Kind::Version, {}, found}; }

  // "invalid history archive: {}", "history archive limit exceeded: {}",
  // "history archive version {} is newer than supported version 1".
  std::string to_string() const;
  bool operator==(const ArchiveError&) const = default;
};

struct HistoryLayerTarget {
  // Null, or absent from the text, when no layer was active.
  std::optional<std::uint64_t> active;
  std::vector<std::uint64_t> selected;
  bool operator==(const HistoryLayerTarget&) const = default;

  static constexpr std::string_view json_name = "HistoryLayerTarget";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::optional("active", &HistoryLayerTarget::active),
        json::required("selected", &HistoryLayerTarget::selected),
    };
  }
};

struct HistoryEntry {
  std::uint64_t id = 0;
  std::string label;
  HistoryLayerTarget layers;
  // Always state_manifest_name(id).
  std::string manifest;
  // BLAKE3 of the manifest entry's bytes, 64 lower-case hex digits.
  std::string manifest_blake3;
  bool operator==(const HistoryEntry&) const = default;

  static constexpr std::string_view json_name = "HistoryEntry";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("id", &HistoryEntry::id),
        json::required("label", &HistoryEntry::label),
        json::required("layers", &HistoryEntry::layers),
        json::required("manifest", &HistoryEntry::manifest),
        json::required("manifest_blake3", &HistoryEntry::manifest_blake3),
    };
  }
};

struct HistoryObject {
  // "tiles/{hash}.zst" or "blobs/{hash}.zst".
  std::string path;
  // Stored (Zstandard) length.
  std::uint64_t encoded_bytes = 0;
  std::uint64_t decoded_bytes = 0;
  bool operator==(const HistoryObject&) const = default;

  static constexpr std::string_view json_name = "HistoryObject";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("path", &HistoryObject::path),
        json::required("encoded_bytes", &HistoryObject::encoded_bytes),
        json::required("decoded_bytes", &HistoryObject::decoded_bytes),
    };
  }
};

struct HistoryIndex {
  std::uint32_t version = kVersion;
  std::string capability = std::string(kCapability);
  // Position in `states` of the current state.
  std::uint64_t cursor = 0;
  // Whether the first state is the history's first recorded state.
  bool retained_start = false;
  // Oldest first.
  std::vector<HistoryEntry> states;
  // Sorted by path in byte order when written.
  std::vector<HistoryObject> objects;
  bool operator==(const HistoryIndex&) const = default;

  // Checks the index against the limits, stopping at the first failure.
  // Changes nothing and reads no archive entry.
  std::expected<void, ArchiveError> validate(const ArchiveLimits& limits) const;

  static constexpr std::string_view json_name = "HistoryIndex";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("version", &HistoryIndex::version),
        json::required("capability", &HistoryIndex::capability),
        json::required("cursor", &HistoryIndex::cursor),
        json::required("retained_start", &HistoryIndex::retained_start),
        json::required("states", &HistoryIndex::states),
        json::required("objects", &HistoryIndex::objects),
    };
  }
};

// The 64 hash digits of an object name ("tiles/" or "blobs/", 64 of 0-9
// and a-f, ".zst"; 74 bytes in all), or nothing when the name breaks that
// rule. The view points into `name`.
std::optional<std::string_view> object_hash(std::string_view name);

// "history/states/{id}.json".
std::string state_manifest_name(std::uint64_t id);

// The index as the writer stores it: compact, members in field order.
std::string index_text(const HistoryIndex& index);

// Reads the text of "history/index.json": a small nesting bound checked
// before parsing, a repeated key refused ("duplicate field `{}`"), unknown
// keys skipped, the object or the array form. The error is the JSON
// layer's text.
std::expected<HistoryIndex, std::string> read_index(std::string_view text);

}  // namespace zelvo_zovov_history::archive
