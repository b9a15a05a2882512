#pragma once
// What the scratch manager can still take in: memory left under the
// effective limit and, per volume, the bytes that may still go to disk.
// Long operations ask before they start (Manager::admission, then fits).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zelvo/zelvo-scratch/src/usage.hpp"

namespace zelvo_scratch {

// Free space a volume keeps for everything else: a twentieth of it, at
// least 10 GiB.
inline constexpr std::uint64_t kMinVolumeReserve = 10'737'418'240;

// `free` minus max(free / 20, 10 GiB), never below 0.
std::uint64_t free_after_reserve(std::uint64_t free);

struct DiskAdmission {
  std::string volume;            // the volume's name
  std::uint64_t admissible = 0;  // bytes that may still go to the volume
  std::uint64_t free = 0;        // the volume's free bytes

  friend bool operator==(const DiskAdmission&, const DiskAdmission&) = default;
};

struct Admission {
  std::vector<DiskAdmission> disks;  // one per volume, in configuration order
  std::uint64_t memory_available = 0;  // effective limit minus resident and compressed
  std::uint64_t memory_limit = 0;      // the effective memory limit
  std::uint64_t pinned_bytes = 0;

  // Whether `total_bytes`, cut into blocks of `block_bytes`, fits in memory
  // and on the volumes: whole blocks in memory, plus per volume the whole
  // block files (block plus its 40-byte header) its disks admit, capped by
  // the volume's free space. A block larger than the unpinned memory limit
  // never fits, since it must be resident to be written.
  bool fits(std::uint64_t total_bytes, std::uint64_t block_bytes) const;

  friend bool operator==(const Admission&, const Admission&) = default;
};

// What admission reads of one live scratch disk.
struct AdmissionDisk {
  std::string volume;
  std::uint64_t held = 0;       // bytes of block files and reservations
  std::uint64_t quota = 0;
  std::uint64_t free = 0;       // the volume's free bytes as last seen
  bool explicit_limit = false;  // configured with a byte limit
  bool current = false;         // of the applied configuration (else retired)
};

// The admission over full usage figures and every live disk, current disks
// in configuration order (retired ones count only towards their volume's
// bytes used).
Admission admission_of(const UsageStats& figures, std::span<const AdmissionDisk> disks);

}  // namespace zelvo_scratch
