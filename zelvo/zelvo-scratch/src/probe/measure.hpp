#pragma once
// One speed measurement of a scratch disk: 64 MiB written in 1 MiB chunks,
// fully flushed, and read back, in a probe file inside the user's scratch
// folder on that disk. Time spent waiting for foreground work at start-up
// checkpoints is not counted. The probe file is always removed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch::probe {

inline constexpr std::size_t kSampleChunkBytes = 1'048'576;  // 1 MiB
inline constexpr std::size_t kSampleChunks = 64;             // written, then read

// The measurement's fixed byte pattern: xorshift32 from 0x9E3779B9 (state
// ^= state << 13, >> 17, << 5), the low byte of each new state.
void fill_sample_pattern(std::span<std::uint8_t> buffer);

// How a measurement runs. The defaults are the real measurement; tests use
// small sizes, their own clock and checkpoint, and a chosen file name.
struct SampleSetup {
  std::size_t chunk_bytes = kSampleChunkBytes;
  std::size_t chunks = kSampleChunks;
  std::function<std::chrono::steady_clock::time_point()> clock;  // empty: steady clock
  std::function<void()> checkpoint;                              // empty: zelvo_startup::checkpoint
  std::function<std::string()> file_name;  // empty: temporary_name("speed")
};

// Measures the disk of scratch root `root`: combined write-and-read
// throughput in megabytes (10^6 bytes) per second. Errors: "synchronized
// folder" (Unavailable) before anything is created, the scratch folder
// errors as they come, Io for file errors and short transfers ("failed to
// write whole buffer", "failed to fill whole buffer"), and "invalid speed
// measurement" (Unavailable) when the result is not a valid speed.
std::expected<double, Error> sample(const std::filesystem::path& root);
std::expected<double, Error> sample(const std::filesystem::path& root, const SampleSetup& setup);

}  // namespace zelvo_scratch::probe
