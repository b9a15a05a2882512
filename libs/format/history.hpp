#pragma once
// Editable-history archives (".zvphistory"): a document with the retained
// states of its undo history in one stored ZIP archive. Every state is a
// complete native manifest ("history/states/{id}.json"), the current one
// also as "manifest.json"; the tiles and blobs of all states are stored
// once each, under their hashes; "history/index.json" lists the states and
// every object (the photo-history library's index).

#include "libs/doc/ids.hpp"
#include "libs/format/atomic.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/options.hpp"
#include "zelvo/zelvo-photo-history/photo_history.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_doc {
struct Document;
}

namespace marblewick_format::history {

using zelvo_zovov_history::archive::ArchiveError;
using zelvo_zovov_history::archive::ArchiveLimits;

// One retained state of the undo history.
struct HistorySnapshot {
  std::optional<marblewick_doc::LayerId> active;
  std::vector<marblewick_doc::LayerId> selected;
  // The history step's name.
  std::string label;
  // Shared with the undo history, never copied.
  std::shared_ptr<const marblewick_doc::Document> document;
  // Unique within the archive.
  std::uint64_t id = 0;
};

// What the history commands hand over to a save and get back from a load.
struct HistoryArchive {
  // Oldest first.
  std::vector<HistorySnapshot> snapshots;
  // Position in `snapshots` of the current state.
  std::uint64_t cursor = 0;
  // Whether the first state is the history's retained start state.
  bool retained_start = false;
};

// The limits of a history load: the archive's, then the native load's
// (whose keep_ids is not consulted: stored ids are always kept).
struct HistoryLoadLimits {
  ArchiveLimits archive;
  LoadLimits load;
};

// Set by any thread to cancel a save; the save only reads it.
using CancelFlag = std::atomic<bool>;

// The archive's bytes. Cancelled: Io (interrupted) "history save
// cancelled; destination unchanged".
std::expected<std::vector<std::uint8_t>, FormatError> save_history_to_bytes_cancellable(
    const HistoryArchive& archive, const ArchiveLimits& limits, const CancelFlag& cancel);

// Writes the bytes to `path` by atomic replacement; a cancellation leaves
// the destination unchanged and no temporary file behind.
std::expected<void, FormatError> save_history_atomic(const std::filesystem::path& path,
                                                     std::span<const std::uint8_t> bytes,
                                                     const CancelFlag& cancel);

// The states of an archive, rebuilt; nothing is decompressed before the
// ZIP directory and the index have been checked against the limits.
std::expected<HistoryArchive, FormatError> load_history_from_bytes(
    std::span<const std::uint8_t> bytes, const HistoryLoadLimits& limits);

// Whether the bytes open as a ZIP archive with "history/index.json".
bool is_history(std::span<const std::uint8_t> bytes);

// One stored object decompressed, at most `limit` bytes. Corrupt "{name}:
// invalid zstd object: {}", LimitExceeded "object `{name}` expands beyond
// {limit} bytes".
std::expected<std::vector<std::uint8_t>, FormatError> decode_object(
    std::span<const std::uint8_t> stored, std::uint64_t limit, std::string_view name);

// Adds `count` to `total` and checks it against `budget`: LimitExceeded
// "{name} size overflow" or "{name} exceeds {budget} bytes".
std::expected<void, FormatError> account(std::uint64_t& total, std::uint64_t count,
                                         std::uint64_t budget, std::string_view name);

// Every target names a layer of the document, the active one first:
// Corrupt "history target layer {} is missing from its state".
std::expected<void, FormatError> verify_targets(const marblewick_doc::Document& document,
                                                std::optional<marblewick_doc::LayerId> active,
                                                std::span<const marblewick_doc::LayerId> selected);

// The index check's error as the format's: a limit's message unchanged, the
// others Corrupt with the error's text.
FormatError schema_error(const ArchiveError& error);

// The file operations of a cancellable save: as RealFs, except that writing
// and renaming refuse once the flag is set (Io interrupted "history save
// cancelled").
class CancellableFs final : public atomic::RealFs {
 public:
  explicit CancellableFs(const CancelFlag& cancel) : cancel_(cancel) {}

  atomic::IoResult write_new(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes) override;
  atomic::IoResult write_new_progress(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes,
                                      atomic::Progress progress) override;
  atomic::IoResult rename_new(const std::filesystem::path& temporary,
                              const std::filesystem::path& target) override;
  atomic::IoResult replace_existing(const std::filesystem::path& temporary,
                                    const std::filesystem::path& target) override;

 private:
  atomic::IoResult check() const;

  const CancelFlag& cancel_;
};

}  // namespace marblewick_format::history
