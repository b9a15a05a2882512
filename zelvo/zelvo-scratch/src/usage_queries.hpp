#pragma once
// Usage figures for the interface thread: none of these waits for a lock
// that paging work holds. The quick figures read the manager's counters;
// the per-disk values come from the usage cache, which the paging worker
// refreshes, and a busy cache answers 0 or false rather than stall a frame.

#include <cstdint>
#include <filesystem>

#include "zelvo/zelvo-scratch/src/usage.hpp"

namespace zelvo_scratch {

// The quick figures of the process-wide manager: counters and stored limits
// as they are, pinned bytes 0.
UsageStats usage_stats();

// The scratch folder a disk preference value names, found without touching
// the disk: "" and "(system temp)" are the system temporary folder joined
// with "<Product> Scratch"; so is a drive root ("/", "C:\", or the mount
// point of a disk the probe has published); anything else as it is, made
// absolute.
std::filesystem::path cached_disk_folder(const std::filesystem::path& value);

// Bytes of scratch on the disk a preference value names (0 when unknown or
// while the cache is being refreshed).
std::uint64_t disk_usage_cached(const std::filesystem::path& value);

// Whether that disk belongs to the current configuration (false when
// unknown or while the cache is being refreshed).
bool disk_session_active_cached(const std::filesystem::path& value);

}  // namespace zelvo_scratch
