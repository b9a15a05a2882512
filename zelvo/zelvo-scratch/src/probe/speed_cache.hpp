#pragma once
// The scratch disk speed cache: the measured speed of each disk, remembered
// across runs for one exact set of disks (the probe's set key).
//
//   $HOME/.cache/zelvo-photo/scratch-speed-v2.cache
//
//   ZELVO-SCRATCH-SPEED-3\n
//   <set key>\n
//   <identity as lower-case hex>\t<speed, or "failed">\n   one line per disk,
//                                                          in identity order
//
// A file is used whole or not at all: anything unexpected in it makes the
// probe measure again, and the next store replaces it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch::probe {

// Identity text -> speed in megabytes (10^6 bytes) per second; no speed
// records a failed measurement. Ordered by key bytes, the file's line order.
using SpeedResults = std::map<std::string, std::optional<double>>;

inline constexpr std::string_view kSpeedCacheHeader = "ZELVO-SCRATCH-SPEED-3";
inline constexpr std::uint64_t kSpeedCacheMaxBytes = 65'536;
inline constexpr double kMaxSpeed = 1'000'000.0;

// Greater than zero, finite and at most 1,000,000 MB/s.
bool valid_speed(double speed);

// Lower-case hexadecimal, two digits per byte; "" for no bytes.
std::string hex(std::string_view bytes);

// The cache file under `home` (the value of HOME; nullptr when unset);
// nothing when HOME/.cache is not an absolute path.
std::optional<std::filesystem::path> cache_path_for(const char* home);
// The same for this process's HOME.
std::optional<std::filesystem::path> cache_path();

// The value text of an entry: the shortest decimal that reads back to the
// same speed, never an exponent; "failed" for no speed or an invalid one.
std::string speed_text(std::optional<double> speed);

// The whole file for a set key and its results.
std::string speed_cache_text(std::string_view set_key, const SpeedResults& results);

// The results a file's content holds when it is trusted for `set_key`.
std::optional<SpeedResults> parse_speed_cache(std::string_view text, std::string_view set_key);

// Reads the file at `path` (never through a final link, a regular file of at
// most kSpeedCacheMaxBytes, valid UTF-8) and parses it.
std::optional<SpeedResults> read_speed_cache(const std::filesystem::path& path,
                                             std::string_view set_key);

// The remembered results for `set_key`; nothing without a usable HOME or a
// trusted file.
std::optional<SpeedResults> load_speed_cache(std::string_view set_key);

// Replaces the file at `path` atomically: a new private temporary sibling,
// fully flushed, renamed over the old file, then the folder flushed. A
// target that is not a regular file is "unsafe speed cache" and stays as it
// is; no temporary file is left behind on any failure.
std::expected<void, Error> write_speed_cache(const std::filesystem::path& path,
                                             std::string_view set_key,
                                             const SpeedResults& results);

// write_speed_cache at cache_path(); does nothing without a usable HOME.
// Failures are dropped: the cache only saves measurements.
void store_speed_cache(std::string_view set_key, const SpeedResults& results);

}  // namespace zelvo_scratch::probe
