#pragma once
// The one reader of a whole file named from outside. It refuses anything
// that is not a regular file before it could block (a FIFO, a device), checks
// the size against the caller's cap before reading, admits the buffer
// against available memory before reserving it, and never reads more than
// one byte past the cap, so a file that grows while it is read is caught too.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "libs/base/files/os_error.hpp"

namespace marblewick_base::files {

// The largest single read the reader asks for unless told otherwise.
inline constexpr std::size_t kReadChunkBytes = std::size_t{64} << 20;
// The probe read that checks for more data once the buffer is full.
inline constexpr std::size_t kReadProbeBytes = 4096;

// The bytes of the regular file at `path` (links are followed), at most
// `max_bytes` of them; each read call asks for at most `chunk_bytes` (0 is
// taken as 1). Errors:
//   - the open's system error (a path holding a NUL byte: EINVAL);
//   - InvalidInput "path is not a regular file";
//   - file_too_large(max_bytes) when the reported size or the bytes read pass
//     the cap;
//   - not_enough_memory(size) when the buffer is refused by admission or by
//     the allocator, with the size it was to have;
//   - a read's system error (interrupted reads are repeated).
std::expected<std::vector<std::uint8_t>, OsError> read_regular_file(
    const std::filesystem::path& path, std::uint64_t max_bytes,
    std::size_t chunk_bytes = kReadChunkBytes);

// The same over a descriptor the caller opened (O_NONBLOCK, so that opening
// a FIFO never waited; for example by openat from a folder's descriptor):
// refuses anything but a regular file, switches the descriptor to blocking
// and reads it from its current offset as above. The descriptor stays the
// caller's.
std::expected<std::vector<std::uint8_t>, OsError> read_regular_fd(
    int fd, std::uint64_t max_bytes, std::size_t chunk_bytes = kReadChunkBytes);

// FileTooLarge "the file is larger than {} and was not read".
OsError file_too_large(std::uint64_t max_bytes);
// OutOfMemory "not enough memory to read the whole file ({})".
OsError not_enough_memory(std::uint64_t bytes);

// A byte count for users: "{} bytes" below 1000, else divided by 1000 while
// it stays at least 1000 (at most four times) with two decimals and KB, MB,
// GB or TB: 274877906944 is "274.88 GB".
std::string byte_size_text(std::uint64_t bytes);

}  // namespace marblewick_base::files
