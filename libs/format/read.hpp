#pragma once
// Reading a whole file named from outside: the one reader that the editor's
// open, file and smart-object commands, the open and file dialogs and the
// native loader use alike. A FIFO or device is refused without blocking, the
// size is capped at 256 GiB before anything is read, and the buffer is
// admitted against available memory before it is reserved.

#include "libs/base/files/os_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

namespace marblewick_format::read {

using marblewick_base::files::OsError;

// The largest file read whole: 256 GiB.
inline constexpr std::uint64_t kMaxFileBytes = 274877906944ull;
// The chunk every caller passes: 64 MiB.
inline constexpr std::size_t kReadChunkBytes = std::size_t{64} << 20;

// The bytes of the regular file at `path` (links followed), each read call
// asking for at most `chunk_bytes`. Errors: the system's, InvalidInput "path
// is not a regular file", too_large and out_of_memory.
std::expected<std::vector<std::uint8_t>, OsError> read_file_with(const std::filesystem::path& path,
                                                                std::size_t chunk_bytes);

// FileTooLarge "the file is larger than {} and was not read", the size of
// the 256 GiB ceiling ("274.88 GB").
OsError too_large();
// OutOfMemory "not enough memory to read the whole file ({})" for `bytes`.
OsError out_of_memory(std::uint64_t bytes);

}  // namespace marblewick_format::read
