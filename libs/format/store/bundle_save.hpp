#pragma once
// The two halves of a folder-bundle save around the preparation, for the
// writer and for tests that hand in a preparation of their own: opening the
// bundle (its folders made, "save.lock" held, the object files already
// there listed) and writing a preparation into it.

#include "libs/base/files/fd.hpp"
#include "libs/format/store.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace marblewick_format::store {

// A bundle open for one save. Holds the lock until destroyed.
struct OpenBundle {
  // Canonical.
  std::filesystem::path root;
  marblewick_base::files::Fd root_fd;
  marblewick_base::files::Fd lock;
  // "tiles" and "blobs", for listing and reading their object files.
  std::array<marblewick_base::files::Fd, 2> object_fds;
  // "tiles/{name}" and "blobs/{name}" of the object files found.
  std::set<std::string> existing;
};

// Makes the bundle folder and its three folders, takes "save.lock"
// (waiting up to `lock_wait`), lists the object files and checks the
// places the save will write.
std::expected<OpenBundle, FormatError> open_bundle(const std::filesystem::path& folder,
                                                   std::chrono::milliseconds lock_wait);

// The cached object names to read back this save: longest unchecked
// first, at least one, about `budget` bytes in all.
std::set<std::string> rolling_recheck(const std::optional<DirectoryVerificationCache>& cache,
                                      std::uint64_t budget,
                                      const std::map<std::string, Object>& objects);

// Writes the preparation and previews into the open bundle: objects kept or
// written, previews, the clean-up handles, manifest.json, then removals.
// `cache` is replaced when it describes another bundle.
std::expected<SaveStats, FormatError> write_prepared(
    OpenBundle& bundle, const Prepared& prepared, const PreviewList& previews,
    std::optional<DirectoryVerificationCache>& cache, std::uint64_t recheck_budget);

}  // namespace marblewick_format::store
