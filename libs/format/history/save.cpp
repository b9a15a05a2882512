// Saving an editable-history archive in memory: the index checked before
// any state is encoded, every state encoded as a native ZIP by one writer
// (so shared tiles are hashed once), its manifest and new objects taken
// out and checked against their names, the index checked again with every
// object, then one stored archive written.

#include "libs/doc/document.hpp"
#include "libs/format/history.hpp"
#include "libs/format/history/cancel.hpp"
#include "libs/format/store.hpp"
#include "libs/format/zip.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace marblewick_format::history {
namespace {

namespace archive = zelvo_zovov_history::archive;

bool is_set(const CancelFlag& cancel) { return cancel.load(std::memory_order_relaxed); }

archive::HistoryIndex index_of(const HistoryArchive& history) {
  archive::HistoryIndex index;
  index.cursor = history.cursor;
  index.retained_start = history.retained_start;
  index.states.reserve(history.snapshots.size());
  for (const auto& snapshot : history.snapshots) {
    archive::HistoryEntry entry{.id = snapshot.id,
                                .label = snapshot.label,
                                .layers = {},
                                .manifest = archive::state_manifest_name(snapshot.id),
                                .manifest_blake3 = std::string(64, '0')};
    if (snapshot.active) entry.layers.active = snapshot.active->value;
    for (const auto id : snapshot.selected) entry.layers.selected.push_back(id.value);
    index.states.push_back(std::move(entry));
  }
  return index;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, FormatError> save_history_to_bytes_cancellable(
    const HistoryArchive& history, const ArchiveLimits& limits, const CancelFlag& cancel) {
  if (is_set(cancel)) return std::unexpected(cancelled_save());
  archive::HistoryIndex index = index_of(history);
  if (auto valid = index.validate(limits); !valid) {
    return std::unexpected(schema_error(valid.error()));
  }

  const auto& current = history.snapshots[history.cursor];
  const std::uint64_t doc_id = current.document->id.value;
  store::MwickWriter writer;
  writer.set_compressed_cache_budget(0);

  std::vector<std::vector<std::uint8_t>> manifests;
  manifests.reserve(history.snapshots.size());
  // Name -> stored bytes, in byte order of the names.
  std::map<std::string, std::vector<std::uint8_t>> objects;
  std::uint64_t manifests_total = 0;
  std::uint64_t encoded_total = 0;
  std::uint64_t decoded_total = 0;

  for (std::size_t i = 0; i < history.snapshots.size(); ++i) {
    const auto& snapshot = history.snapshots[i];
    if (is_set(cancel)) return std::unexpected(cancelled_save());
    if (snapshot.document->id.value != doc_id) {
      return std::unexpected(
          FormatError::corrupt("history contains states from different documents"));
    }
    if (auto targets = verify_targets(*snapshot.document, snapshot.active, snapshot.selected);
        !targets) {
      return std::unexpected(std::move(targets.error()));
    }
    auto state = writer.save_zip(*snapshot.document, SaveOptions{});
    if (!state) return std::unexpected(std::move(state.error()));
    if (state->bytes.size() > limits.max_archive_bytes) {
      return std::unexpected(
          FormatError::limit_exceeded("one history state exceeds the archive byte budget"));
    }
    auto reader = zip::ZipReader::open(state->bytes);
    if (!reader) return std::unexpected(std::move(reader.error()));
    auto manifest = reader->read_by_name("manifest.json", limits.max_manifest_bytes);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    if (auto ok = account(manifests_total, manifest->size(), limits.max_manifests_bytes,
                          "history manifests");
        !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    index.states[i].manifest_blake3 = store::hash_bytes(*manifest);
    manifests.push_back(std::move(*manifest));

    for (const auto& entry : reader->entries()) {
      if (entry.name == "manifest.json" || objects.contains(entry.name)) continue;
      if (is_set(cancel)) return std::unexpected(cancelled_save());
      const auto hash = archive::object_hash(entry.name);
      if (!hash) {
        return std::unexpected(
            FormatError::corrupt(fmt::format("unexpected native history object `{}`", entry.name)));
      }
      auto stored = reader->read(entry, limits.max_object_bytes);
      if (!stored) return std::unexpected(std::move(stored.error()));
      if (auto ok = account(encoded_total, stored->size(), limits.max_archive_bytes,
                            "encoded history objects");
          !ok) {
        return std::unexpected(std::move(ok.error()));
      }
      std::uint64_t decoded_size = 0;
      {
        auto decoded = decode_object(*stored, limits.max_object_bytes, entry.name);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        if (store::hash_bytes(*decoded) != *hash) {
          return std::unexpected(
              FormatError::corrupt(fmt::format("{}: content does not match its hash", entry.name)));
        }
        decoded_size = decoded->size();
      }
      if (auto ok = account(decoded_total, decoded_size, limits.max_decoded_bytes,
                            "decoded history objects");
          !ok) {
        return std::unexpected(std::move(ok.error()));
      }
      index.objects.push_back(
          {.path = entry.name, .encoded_bytes = stored->size(), .decoded_bytes = decoded_size});
      objects.emplace(entry.name, std::move(*stored));
      if (objects.size() > limits.max_objects) {
        return std::unexpected(FormatError::limit_exceeded(
            fmt::format("history has more than {} objects", limits.max_objects)));
      }
    }
  }

  std::stable_sort(index.objects.begin(), index.objects.end(),
                   [](const auto& a, const auto& b) { return a.path < b.path; });
  if (auto valid = index.validate(limits); !valid) {
    return std::unexpected(schema_error(valid.error()));
  }
  const std::string index_json = archive::index_text(index);
  if (index_json.size() > limits.max_index_bytes) {
    return std::unexpected(FormatError::limit_exceeded("history index exceeds its byte budget"));
  }

  zip::ZipWriter zip_writer;
  const auto* index_bytes = reinterpret_cast<const std::uint8_t*>(index_json.data());
  if (auto added = zip_writer.add("manifest.json", manifests[history.cursor]); !added) {
    return std::unexpected(std::move(added.error()));
  }
  if (auto added = zip_writer.add(archive::kIndexEntry, {index_bytes, index_json.size()}); !added) {
    return std::unexpected(std::move(added.error()));
  }
  for (std::size_t i = 0; i < manifests.size(); ++i) {
    if (is_set(cancel)) return std::unexpected(cancelled_save());
    if (auto added = zip_writer.add(index.states[i].manifest, manifests[i]); !added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  for (const auto& [name, stored] : objects) {
    if (is_set(cancel)) return std::unexpected(cancelled_save());
    if (auto added = zip_writer.add(name, stored); !added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  auto bytes = std::move(zip_writer).finish();
  if (!bytes) return bytes;
  if (bytes->size() > limits.max_archive_bytes) {
    return std::unexpected(FormatError::limit_exceeded(fmt::format(
        "history archive is {} bytes (maximum {})", bytes->size(), limits.max_archive_bytes)));
  }
  if (is_set(cancel)) return std::unexpected(cancelled_save());
  return bytes;
}

}  // namespace marblewick_format::history
