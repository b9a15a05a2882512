#pragma once
// Crash recovery: the store that keeps a recent copy of every open document
// in a recovery folder, one worker thread per document, and the listing
// and sweeping of that folder.
//
// An entry of the folder is "{key}.mwick", a folder bundle of the native
// format, and "{key}.json", its sidecar (a RecoveryInfo). The store and its
// savers belong to one thread (the interface thread); requests return at
// once, and the outcome of each save is collected later by polling.

#include "libs/base/json/fields.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/options.hpp"
#include "libs/format/store.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace marblewick_doc {
struct Document;
}

namespace marblewick_format::autosave {

// The sidecar of an entry, written in this field order.
struct RecoveryInfo {
  // The entry key; the stem of the entry's file names.
  std::string key;
  std::string document_name;
  // The document's own file, as the caller gave it.
  std::optional<std::string> original_path;
  // When the save was requested, whole seconds since the epoch.
  std::uint64_t saved_at = 0;
  // The caller's revision of the saved state.
  std::uint64_t revision = 0;

  bool operator==(const RecoveryInfo&) const = default;

  static constexpr std::string_view json_name = "RecoveryInfo";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("key", &RecoveryInfo::key),
        json::required("document_name", &RecoveryInfo::document_name),
        json::optional("original_path", &RecoveryInfo::original_path).required_in_array(),
        json::required("saved_at", &RecoveryInfo::saved_at),
        json::required("revision", &RecoveryInfo::revision),
    };
  }
};

// A recoverable document: its sidecar (or what its manifest gives) and
// its bundle, "{dir}/{key}.mwick".
struct RecoveryEntry {
  RecoveryInfo info;
  std::filesystem::path bundle;

  bool operator==(const RecoveryEntry&) const = default;
};

// Success, or the error's text.
using Outcome = std::expected<void, std::string>;

struct SaveCompletion {
  std::uint64_t revision = 0;
  Outcome outcome;
};

struct Completion {
  std::uint64_t doc = 0;
  std::uint64_t revision = 0;
  Outcome outcome;
};

// One document's worker: a thread named "autosave-{key}" that saves the
// newest queued snapshot as a folder bundle, then its sidecar.
class Autosaver {
 public:
  // Starts the worker. A thread that cannot start leaves the saver without
  // one; its last result is then Io "the autosave thread could not start:
  // {}" and every request fails with that text.
  Autosaver(std::filesystem::path dir, std::string key);
  // Runs shutdown.
  ~Autosaver();
  Autosaver(const Autosaver&) = delete;
  Autosaver& operator=(const Autosaver&) = delete;

  // Queues a save of `doc`. Fails with "autosave worker is stopped" after
  // shutdown, and when the worker is gone with the last error's text or
  // "autosave worker is unavailable".
  Outcome request_checked(std::shared_ptr<const marblewick_doc::Document> doc,
                          std::uint64_t revision, std::optional<std::string> original_path,
                          SaveOptions options);

  // The outcome of the most recent save; nothing before the first or when
  // the slot is broken.
  std::optional<std::expected<store::SaveStats, std::string>> last_result() const;

  // The finished saves, oldest first, taken out (empty when the list is
  // broken).
  std::vector<SaveCompletion> take_completed();

  // Closes the queue and waits for the worker, which first saves the
  // newest job still queued. Running it again does nothing.
  void shutdown();

  const std::filesystem::path& dir() const { return dir_; }
  const std::string& key() const { return key_; }

  // The queue and the two result slots the saver shares with its worker.
  struct Shared;

 private:
  std::filesystem::path dir_;
  std::string key_;
  std::shared_ptr<Shared> shared_;
  bool stopped_ = false;
  std::optional<std::jthread> thread_;
};

// The crash-recovery store of one recovery folder.
class RecoveryStore {
 public:
  // A store with a fresh tag. Sweeps the folder first (orphans untouched
  // for a day); the sweep's failures are ignored. The folder is made by the
  // first save.
  explicit RecoveryStore(std::filesystem::path dir);
  // Stops every saver after its pending save.
  ~RecoveryStore();
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;

  // Queues an autosave of `doc` with its revision and its own file's path,
  // starting the document's saver on its first autosave.
  Outcome autosave_checked(std::shared_ptr<const marblewick_doc::Document> doc,
                           std::uint64_t revision, std::optional<std::string> original_path);

  // The finished saves of every saver, taken out; one document's in the
  // order they finished.
  std::vector<Completion> take_completed();

  // Stops every saver after its pending save, returns what take_completed
  // would, and keeps each saver's key for the document's next autosave.
  std::vector<Completion> flush();

  // Deletes the document's entry (after its pending save), and forgets its
  // key. A document with neither saver nor key succeeds.
  std::expected<void, FormatError> discard(std::uint64_t doc);

  // Remembers sanitize(key) as the document's entry key.
  void adopt(std::uint64_t doc, std::string_view key);

  const std::filesystem::path& dir() const { return dir_; }
  // "{nanoseconds}_{pid}_{counter}" in lower-case hexadecimal.
  const std::string& store_tag() const { return store_tag_; }

 private:
  std::filesystem::path dir_;
  std::string store_tag_;
  std::map<std::uint64_t, std::unique_ptr<Autosaver>> savers_;
  std::map<std::uint64_t, std::string> adopted_;
};

// The entry key of a text: ASCII letters, digits and "-" kept, every other
// character (not byte) one "_"; an empty text "untitled".
std::string sanitize(std::string_view text);

// The sidecar's written form: indented JSON, members in field order.
std::string sidecar_text(const RecoveryInfo& info);

// Replaces the sidecar at `path` atomically, owner-only (0600).
std::expected<void, FormatError> write_sidecar(const std::filesystem::path& path,
                                               const RecoveryInfo& info);

// Deletes "{key}.mwick" with everything under it, then "{key}.json",
// through the folder's descriptor, following no link. A key that sanitize
// changes is Corrupt "recovery entry key contains path components" and
// deletes nothing; missing files are success.
std::expected<void, FormatError> remove_entry(const std::filesystem::path& dir,
                                              std::string_view key);

// The recoverable entries of the folder, newest first (equal times by
// key). What cannot be read is left out; a missing folder lists as empty.
std::vector<RecoveryEntry> list_recovery(const std::filesystem::path& dir);

// The entry of the stem's sidecar, or nothing.
std::optional<RecoveryEntry> sidecar_entry(const std::filesystem::path& dir, std::string_view stem,
                                           const std::filesystem::path& bundle);

// An entry rebuilt from the bundle's manifest when the bundle has no
// sidecar, or nothing.
std::optional<RecoveryEntry> sidecarless_entry(const std::filesystem::path& dir,
                                               const std::filesystem::path& bundle);

// Deletes what no entry can use: bundles without a sidecar whose manifest
// cannot be read and which were untouched for `min_age`, and stale
// temporary files of other processes. Reports nothing.
void sweep_orphans(const std::filesystem::path& dir, std::chrono::nanoseconds min_age);

// Deletes `path` when it is a temporary file of an atomic write by another
// process, untouched for `min_age`.
void sweep_temp_file(const std::filesystem::path& path, std::chrono::nanoseconds min_age);

// Whether `path` (its own metadata, links not followed) was last modified
// at least `min_age` ago; a missing path answers `missing_counts`.
bool untouched_for(const std::filesystem::path& path, std::chrono::nanoseconds min_age,
                   bool missing_counts);

}  // namespace marblewick_format::autosave
