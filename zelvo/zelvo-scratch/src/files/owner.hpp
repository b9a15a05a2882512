#pragma once
// Owner markers of session folders, and the only way scratch sessions are
// ever deleted. A session folder "session-<pid>-<nonce>" holds ".zelvo-owner":
//
//   ZELVO-SCRATCH-1\n<pid>\n<nonce>\n
//
// which its process keeps open under an exclusive flock for as long as the
// session lives. A folder is deleted only when it is a real folder of the
// current user holding only scratch files of the current user, with a valid
// marker naming a process that no longer exists, and the marker can be
// locked.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "libs/base/files/fd.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::Fd;

inline constexpr std::string_view kMarkerName = ".zelvo-owner";
inline constexpr std::string_view kMarkerMagic = "ZELVO-SCRATCH-1";
inline constexpr std::size_t kMarkerMaxBytes = 256;

// "session-{pid}-{nonce}".
std::string session_folder_name(std::uint32_t pid, std::uint64_t nonce);

// The marker text as written.
std::string marker_text(std::uint32_t pid, std::uint64_t nonce);

// The process id a marker text records, when the text is a valid marker for
// a folder named `folder_name`: three lines (one "\r" before a "\n" is
// dropped, a last line without "\n" is accepted, a fourth line, even empty,
// is not), the magic, a process id (u32, not 0) and a nonce (u64, not 0),
// each with at most one leading "+" and any leading zeros, and the folder
// named after the plain decimal forms.
std::optional<std::uint32_t> parse_marker(std::string_view text, std::string_view folder_name);

// Whether `name` is the marker or a block file name: "tile-", a non-empty
// run of ASCII digits and "-", then ".block" or ".part".
bool scratch_file_name(std::string_view name);

// Whether a process with this id exists, whatever program it runs.
bool process_exists(std::uint32_t pid);

// The recorded process id, read and checked through the marker's path: the
// session folder and the marker must be a folder and a regular file (of at
// most 256 bytes) of the current user, the text valid UTF-8 and a valid
// marker for the folder. Nothing on any failure.
std::optional<std::uint32_t> read_owner(const std::filesystem::path& session);

// Opens the marker of a session whose read_owner succeeds and takes an
// exclusive, non-blocking flock on it; then checks the marker again through
// the open file, so a marker swapped in between is caught.
std::expected<Fd, Error> lock_owner(const std::filesystem::path& session);

// The marker check of read_owner, through an open marker (at most 257 bytes
// read from its start).
bool read_locked_owner(const std::filesystem::path& session, const Fd& marker);

// Deletes a session folder whose marker `lock` holds: every entry is checked
// before anything is deleted; any entry that is not a scratch file of the
// current user leaves the folder whole ("scratch directory contains an
// unowned entry"). Block files go first, then the marker, then the folder.
std::expected<void, Error> remove_owned_dir(const std::filesystem::path& session, const Fd& lock);

// Removes the sessions of ended processes in the user roots of a location's
// base folders (the resolved base, the location itself or the temp folder,
// and the parent of a named base). Gives the number removed; fails only when
// a user root cannot be listed.
std::expected<std::size_t, Error> cleanup_stale(const std::filesystem::path& location);

}  // namespace zelvo_scratch::files
