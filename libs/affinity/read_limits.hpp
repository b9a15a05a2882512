#pragma once
// The byte limits a caller gives the AF reader for one document.

#include <cstdint>

namespace marblewick_affinity {

struct ReadLimits {
  // The largest decoded size of one container entry.
  std::uint64_t entry_limit = 268435456;
  // The largest sum of decoded sizes of all entries read from one archive.
  std::uint64_t document_limit = 1073741824;
  // Decoded pixel bytes the model reader may spend.
  std::uint64_t pixel_budget = 1073741824;
};

}  // namespace marblewick_affinity
