#pragma once
// Where scratch files go: the scratch base folder of a location, the user's
// private folder inside it, and the checks that keep both safe.
//
//   <base>                      a folder the user chose, or "<Product> Scratch"
//   <base>/zelvo-scratch-<user> the user root, private (0700)
//   <user root>/session-<pid>-<nonce>/.zelvo-owner and block files
//
// Nothing is ever deleted here except empty folders of the current user
// that this library names (remove_empty_base).

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch::files {

// The folder that scratch locations meaning "the system temporary folder"
// stand for: a per-user cache folder on a real disk, $XDG_CACHE_HOME when it
// is absolute, else ~/.cache (HOME, else the user's home in the password
// database), else $TMPDIR or /tmp. The shared /tmp would let the first
// user's private folder lock every other user out, and is often in memory.
std::filesystem::path temp_folder();

// Creates temp_folder() and any missing parents with permission bits 0700
// (a fresh account may have no ~/.cache yet). Errors are left to the checks
// that follow.
void ensure_temp_folder();

// The user id that owns this process's files, looked up once.
std::optional<uid_t> current_uid();

// Whether the last component of `path` is "<Product> Scratch".
bool named_folder(const std::filesystem::path& path);

// The scratch base folder of a location: the temp folder or a volume root
// (a mount point, "/" or a drive root) joined with "<Product> Scratch", any
// other folder as it is; made absolute against the working folder.
std::filesystem::path resolve(const std::filesystem::path& location);

// The user name part of the user root: USERNAME, else USER, else "user";
// every character but ASCII letters, digits and "-" becomes "_"; at most 64.
std::string user_name();

// base / "zelvo-scratch-<user name>".
std::filesystem::path user_root(const std::filesystem::path& base);

// Makes `folder` a folder of the current user with no access for group or
// others, creating that one level (0700) when it cannot be looked at. A link
// or a file in its place is "unsafe scratch directory: {}"; a folder of
// someone else is "scratch directory belongs to another user".
std::expected<void, Error> private_dir(const std::filesystem::path& folder);

// Makes sure a base folder exists and is a real folder. A named scratch
// folder, or a missing one, is made private first; a folder the user chose
// keeps its permissions. A named folder is remembered for the shutdown
// (take_named_folders).
std::expected<void, Error> ensure_base(const std::filesystem::path& base);

// For the preferences page before a location is saved: resolves it, refuses
// a system temporary folder that a cloud service synchronises, and checks
// the base folder. Gives the base in display form.
std::expected<std::filesystem::path, Error> prepare_scratch_folder(
    const std::filesystem::path& location);

// The "system temporary folder is synchronized" refusal of the temp location.
Error synced_temp_error();

// The named base folders ensure_base verified, taken for the shutdown (the
// list is left empty).
std::vector<std::filesystem::path> take_named_folders();

// Removes the user root of a named base folder, then the base, each only
// when it is an empty folder of the current user. Failures are ignored; a
// folder that is not a named scratch folder is never touched.
void remove_empty_base(const std::filesystem::path& base);

// The process-wide nonce counter (starts at 1; block files and probe files
// draw from it too).
extern std::atomic<std::uint64_t> NONCE;

// The counter's next value rotated left by 17 bits, exclusive-or the wall
// clock in nanoseconds since the epoch (0 before it), wrapping.
std::uint64_t next_nonce_raw();
// next_nonce_raw(), with 0 replaced by 1: session nonces are never 0.
std::uint64_t next_nonce();

}  // namespace zelvo_scratch::files
