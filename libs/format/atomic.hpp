#pragma once
// Atomic file replacement: every file the editor writes as a whole goes
// through atomic_write_with_progress. The new bytes go to a hidden temporary
// file beside the target, which is flushed, given the old file's extended
// attributes, access ACL and permission bits, and renamed over the target;
// then the folder is flushed. A failure before the rename leaves the old
// file untouched, and the messages say so.
//
// All file-system work goes through an AtomicFs the caller chooses: RealFs
// is the ordinary one; the history save and the recovery sidecars bring
// their own (cancellable, owner-only).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "libs/base/files/os_error.hpp"
#include "libs/base/function_ref.hpp"

namespace marblewick_format::atomic {

using marblewick_base::files::OsError;
using marblewick_base::files::OsErrorKind;
using IoResult = std::expected<void, OsError>;
// Called synchronously by the writing thread with the fraction written so
// far, from 0 to 1.
using Progress = marblewick_base::FunctionRef<void(float)>;

// Whole files are written in chunks of 8 MiB, with a progress call after each.
inline constexpr std::size_t kWriteChunkBytes = std::size_t{8} << 20;
// How often a temporary name that exists already is skipped before giving up.
inline constexpr int kTempNameAttempts = 8;
// How many symbolic links are followed by hand to a target that does not
// exist yet.
inline constexpr int kMaxLinks = 40;
// The sentence that ends every message of a save that left the old file intact.
inline constexpr std::string_view kUnchanged = "the original file was not changed";

// The eight file operations of a replacement, in this order.
class AtomicFs {
 public:
  virtual ~AtomicFs() = default;

  // Whether the target must not be replaced. By default: no.
  virtual bool is_readonly(const std::filesystem::path& path);
  // Creates a new file exclusively, writes all bytes and flushes them.
  virtual IoResult write_new(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes) = 0;
  // write_new reporting progress. By default: write_new, without progress.
  virtual IoResult write_new_progress(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes, Progress progress);
  // Moves the temporary file to a target where no file existed.
  virtual IoResult rename_new(const std::filesystem::path& temporary,
                              const std::filesystem::path& target) = 0;
  virtual IoResult remove(const std::filesystem::path& path) = 0;
  // Flushes a folder to stable storage.
  virtual IoResult sync_dir(const std::filesystem::path& folder) = 0;
  // Carries the old file's metadata over to the new file.
  virtual IoResult copy_metadata(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
  // Moves the temporary file over an existing target.
  virtual IoResult replace_existing(const std::filesystem::path& temporary,
                                    const std::filesystem::path& target) = 0;
};

// The ordinary file system; holds no state.
class RealFs : public AtomicFs {
 public:
  // A regular file (links followed) without any write permission bit; a
  // status that cannot be read answers no.
  bool is_readonly(const std::filesystem::path& path) override;
  IoResult write_new(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override;
  // write_new_file with 0666 and no check.
  IoResult write_new_progress(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                              Progress progress) override;
  // Both renames are the system rename.
  IoResult rename_new(const std::filesystem::path& temporary,
                      const std::filesystem::path& target) override;
  IoResult remove(const std::filesystem::path& path) override;
  // Opens the folder and flushes it. A folder that cannot be opened is an
  // error, whatever the reason: a flush that did not happen is never
  // reported as done.
  IoResult sync_dir(const std::filesystem::path& folder) override;
  // meta::copy_metadata.
  IoResult copy_metadata(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoResult replace_existing(const std::filesystem::path& temporary,
                            const std::filesystem::path& target) override;
};

// Replaces the file at `path` by `bytes`. A rename refused with
// PermissionDenied is tried again up to `retries` times, first after
// `retry_delay_ms` milliseconds, then after twice as long each time. On
// failure, the error whose text the user is shown.
IoResult atomic_write_with_progress(AtomicFs& fs, std::uint64_t retry_delay_ms,
                                    std::uint32_t retries, const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes, Progress progress);

// atomic_write_with_progress without progress.
IoResult atomic_write_with(AtomicFs& fs, std::uint64_t retry_delay_ms, std::uint32_t retries,
                           const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// ".{name}.{pid}-{n}.mwsave.tmp": the file name cut to its first 64
// characters, and further at a character boundary so that the whole name
// stays within 255 bytes; the process id; the next value of a process-wide
// counter (0 first), taken by every call.
std::string temp_name(std::string_view file_name);

// Flushes an open file's data to stable storage, repeating interrupted calls.
IoResult sync_file(int fd);

// Creates `path` exclusively (never through a link) with `mode` before the
// process mask and writes `bytes` in chunks of kWriteChunkBytes, repeating
// interrupted writes; a write that takes no byte fails with WriteZero
// "failed to write whole buffer". `check` runs before each chunk and once
// more before the flush, and its error stops the write; `progress` gets the
// fraction written after each chunk (none for empty content). Then flushes
// as sync_file does and closes; the close's error is not reported.
IoResult write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        unsigned mode, Progress progress,
                        marblewick_base::FunctionRef<IoResult()> check);

namespace meta {

// Copies the extended attributes of the open file `from` to the open file
// `to`. Fails only when the names cannot be listed (or their list passes
// 1 MiB); a value that cannot be read (or passes 16 MiB) or written is
// skipped.
IoResult copy_xattrs(int from, int to);

// Copies the extended attributes, the access ACL (when it says more than the
// permission bits) and the permission bits of `from` to `to`, links
// followed. All three steps run; the result is the first failure. Copies
// nothing from anything but a regular file (InvalidInput), and never opens
// `from` in a way that could block.
IoResult copy_metadata(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace meta

}  // namespace marblewick_format::atomic
