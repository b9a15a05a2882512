#pragma once
// A scratch configuration: the disks to page to, in priority order, and the
// memory limits for block bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zelvo_scratch {

struct DiskConfig {
  std::optional<std::uint64_t> limit;  // byte quota; none: from the volume's free space
  std::filesystem::path path;          // a folder, a drive root, or "(system temp)"
  bool enabled = true;                 // only enabled entries get a session

  // Paths compare component by component.
  friend bool operator==(const DiskConfig&, const DiskConfig&) = default;
};

struct Config {
  std::vector<DiskConfig> disks;
  std::uint64_t memory_bytes = 0;      // memory limit for block bytes
  std::uint64_t compressed_bytes = 0;  // limit for compressed blocks kept in memory

  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace zelvo_scratch
