#pragma once
// The native document store: the long-lived writer that turns a document
// into manifest.json and content-addressed objects and lays them out as a
// ZIP archive or a folder bundle, and the loading of a stored document
// through a source of named entries.
//
//   store/objects.hpp   objects, hash texts, parallel compression
//   store/compress.hpp  Zstandard frames, bounded decoding
//   store/preview.hpp   PNG previews and the encoder hook
//   zip.hpp             the ZIP writer and reader

#include "libs/format/lib.hpp"
#include "libs/format/store/objects.hpp"
#include "libs/format/store/preview.hpp"
#include "libs/format/zip.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marblewick_doc {
struct Document;
}

namespace marblewick_format::manifest {
struct Manifest;
}

namespace marblewick_format::store {

// The counters of one save, in this order.
struct SaveStats {
  // Distinct tile objects of the save.
  std::uint64_t tiles = 0;
  // Tile objects compressed (ZIP) or written to the bundle (folder).
  std::uint64_t tiles_written = 0;
  // Tile objects taken from the compressed cache (ZIP) or kept in the
  // bundle (folder). Reused blobs are not counted anywhere.
  std::uint64_t tiles_reused = 0;
  // Distinct blob objects of the save.
  std::uint64_t blobs = 0;
  std::uint64_t blobs_written = 0;
  // Object files deleted by a folder save's clean-up.
  std::uint64_t removed = 0;
  // Length of manifest.json.
  std::uint64_t manifest_bytes = 0;

  bool operator==(const SaveStats&) const = default;
};

// What every save begins with: the manifest and the objects it names.
struct Prepared {
  std::vector<std::uint8_t> manifest;
  // By entry name in byte order: every blob before every tile.
  std::map<std::string, Object> objects;
  // tiles, blobs and manifest_bytes filled; the rest 0.
  SaveStats stats;
  // Tiles and buffers this preparation read and hashed; the others were
  // known to the writer as unchanged.
  std::uint64_t hashed = 0;
};

// A ZIP save's archive and counters.
struct ZipSave {
  std::vector<std::uint8_t> bytes;
  SaveStats stats;
};

// What a folder save knows of one object file without reading it: read
// from the file's own metadata, never through a link.
struct FileSignature {
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  std::int64_t ctime_sec = 0;
  std::int64_t ctime_nsec = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;

  bool operator==(const FileSignature&) const = default;
};

struct Verified {
  // The save counter at the save that last wrote or read back the file.
  std::uint64_t generation = 0;
  FileSignature signature;
};

// The object files of one bundle that the writer has written or verified.
struct DirectoryVerificationCache {
  // The canonical bundle folder it describes.
  std::filesystem::path root;
  // Entry name ("tiles/{}.zst") -> what was verified.
  std::unordered_map<std::string, Verified> entries;
  std::uint64_t save_counter = 0;
};

// The long-lived native writer. It remembers the tiles and buffers it has
// hashed (by identity, without keeping them alive) and the compressed bytes
// of its last ZIP save within a budget, so that saving again after a small
// edit hashes and compresses only what changed. One thread at a time.
class MwickWriter {
 public:
  // Empty caches, no bundle state, unlimited compressed-cache budget.
  MwickWriter();
  ~MwickWriter();
  MwickWriter(MwickWriter&&) noexcept;
  MwickWriter& operator=(MwickWriter&&) noexcept;
  MwickWriter(const MwickWriter&) = delete;
  MwickWriter& operator=(const MwickWriter&) = delete;

  // Stores the budget (bytes of compressed objects kept between ZIP saves;
  // 0 keeps none) and empties the compressed cache.
  void set_compressed_cache_budget(std::uint64_t bytes);

  // The manifest and objects of `document`. Errors: LimitExceeded "layer
  // groups nested deeper than 100" (before anything is hashed), NonFinite,
  // Unsupported "manifest: {}", Json, and the manifest structure limits.
  std::expected<Prepared, FormatError> prepare(const marblewick_doc::Document& document,
                                               bool thumbnail_present, bool composite_present);

  // The document as a ZIP archive in memory: manifest.json first, then the
  // previews, then the objects in name order, all stored.
  std::expected<ZipSave, FormatError> save_zip(const marblewick_doc::Document& document,
                                               const SaveOptions& options);

  // The document as a folder bundle at `folder`, under the bundle's
  // "save.lock": only missing or damaged objects are written, manifest.json
  // is replaced last, and objects no longer named are removed.
  std::expected<SaveStats, FormatError> save_dir_with(const marblewick_doc::Document& document,
                                                      const std::filesystem::path& folder,
                                                      const SaveOptions& options);

  // The object names a folder save reads back this time: the longest
  // unchecked first, about the recheck budget's bytes in all.
  std::set<std::string> rolling_recheck(const std::map<std::string, Object>& objects) const;

  // How long a folder save waits for another save's lock (10 s), and the
  // bytes a folder save reads back (16 MiB). Tests shorten the wait.
  std::chrono::milliseconds lock_wait() const noexcept { return lock_wait_; }
  void set_lock_wait(std::chrono::milliseconds wait) noexcept { lock_wait_ = wait; }
  std::uint64_t recheck_budget() const noexcept { return recheck_budget_; }

 private:
  struct Caches;

  std::unique_ptr<Caches> caches_;
  // Folder saves only.
  std::optional<DirectoryVerificationCache> dir_cache_;
  std::chrono::milliseconds lock_wait_{10000};
  std::uint64_t recheck_budget_ = 16777216;
};

// One stored entry by name, at most `max` bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::expected<std::vector<std::uint8_t>, FormatError> get(std::string_view name,
                                                                    std::uint64_t max) = 0;
};

// The entries of a file in ZIP form; the reader's bytes must outlive it.
class ZipSource final : public ByteSource {
 public:
  explicit ZipSource(zip::ZipReader reader) : reader_(std::move(reader)) {}
  std::expected<std::vector<std::uint8_t>, FormatError> get(std::string_view name,
                                                            std::uint64_t max) override;

 private:
  zip::ZipReader reader_;
};

// The entries of a folder bundle: files beneath the folder, opened without
// following a link or blocking on a FIFO, and read only when regular.
class DirSource final : public ByteSource {
 public:
  explicit DirSource(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::expected<std::vector<std::uint8_t>, FormatError> get(std::string_view name,
                                                            std::uint64_t max) override;

 private:
  std::filesystem::path folder_;
};

// The stored document: manifest, canvas check against the limits, then
// every record loaded with its tiles and blobs fetched and checked.
std::expected<marblewick_doc::Document, FormatError> load(ByteSource& source,
                                                          const LoadLimits& limits);

// manifest.json of the source, at most `max_bytes`: structure check, parse,
// format version, the typed records and the finite-number check.
std::expected<manifest::Manifest, FormatError> read_manifest(ByteSource& source,
                                                             std::uint64_t max_bytes);

}  // namespace marblewick_format::store
