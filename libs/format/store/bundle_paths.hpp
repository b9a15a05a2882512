#pragma once
// The places a folder-bundle save may touch, and the checks that keep it
// there: every file it writes, reads or removes sits directly in the bundle
// folder or in "tiles", "blobs" or "composite", with no symbolic link on the
// way and nothing but a regular file (or nothing) at its name.

#include "libs/format/lib.hpp"

#include <expected>
#include <filesystem>
#include <string_view>

namespace marblewick_format::store {

using Checked = std::expected<void, FormatError>;

// Io (invalid data) "refusing directory bundle save: {} is a symlink or not
// a regular file".
FormatError unsafe_bundle_entry(const std::filesystem::path& path);

// Success when nothing is at `path` or a regular file is (a folder,
// respectively), judged without following a final link; the refusal
// otherwise; a failed query other than not-found is Io.
Checked plain_file_or_missing(const std::filesystem::path& path);
Checked plain_directory_or_missing(const std::filesystem::path& path);

// `path` names a file directly in `root` (a canonical folder) or in one of
// its three subfolders; that folder is plain and reached without a link,
// and the file itself is plain or missing.
Checked validate_bundle_file(const std::filesystem::path& root, const std::filesystem::path& path);

// An object file's name in "tiles" or "blobs": 64 of '0'-'9' and 'a'-'f',
// then ".zst".
bool is_object_file_name(std::string_view name);

// `expected` and `actual` name the same place, compared component by
// component.
bool same_path(const std::filesystem::path& expected, const std::filesystem::path& actual);

}  // namespace marblewick_format::store
