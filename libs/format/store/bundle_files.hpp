#pragma once
// The file work of a folder-bundle save: writing one file of the bundle
// through a flushed temporary sibling, the signature that lets an unchanged
// object file go unread, the folder flush that a file system without one
// may skip, and the check of an object file's content.

#include "libs/format/lib.hpp"
#include "libs/format/store.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>

#include <sys/stat.h>

namespace marblewick_format::store {

// Writes `bytes` to `path` inside the bundle at `root`: an exclusive
// temporary file beside it (0600, or the old file's permission bits),
// flushed, renamed over it, then the folder flushed. Every step checks the
// path again; a failure before the rename removes the temporary file.
std::expected<void, FormatError> write_bundle_file(const std::filesystem::path& root,
                                                   const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes);

// The file's signature from its own metadata (a link is not followed);
// nothing when nothing is there.
std::expected<std::optional<FileSignature>, FormatError> path_signature(
    const std::filesystem::path& path);

// The signature of an open file's metadata.
FileSignature signature_of(const struct stat& st);

// Flushes `folder`, where `written` was just written. A file system that
// cannot flush folders counts as flushed; any other failure is Io "{} was
// written, but its folder could not be flushed to disk, so the save may not
// survive a power loss or crash: {}".
std::expected<void, FormatError> confirm_flushed(const std::filesystem::path& folder,
                                                 const std::filesystem::path& written);

// Whether `file` is a Zstandard stream of exactly `raw`.
bool content_matches(std::span<const std::uint8_t> raw, std::span<const std::uint8_t> file);

}  // namespace marblewick_format::store
