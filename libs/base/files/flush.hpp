#pragma once
// Flushing to stable storage. Linux has no stronger call than fsync, which
// also asks the drive to empty its write cache where the file system
// supports barriers. Both calls repeat a flush interrupted by a signal.

#include <expected>
#include <filesystem>
#include <system_error>

namespace marblewick_base::files {

// Flushes an open file's data and metadata.
std::expected<void, std::error_code> flush_file(int fd);

// Opens `folder` for reading and flushes it, so that names created, renamed
// or removed in it survive a power loss. Gives the error of the open or of
// the flush; what an error means (a file system that cannot flush folders
// answers EINVAL) is the caller's call.
std::expected<void, std::error_code> flush_folder(const std::filesystem::path& folder);

}  // namespace marblewick_base::files
