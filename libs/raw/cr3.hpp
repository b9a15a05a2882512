#pragma once
// Canon CR3 (ISO base media boxes): its orientation and JPEG previews. The
// sensor data is not decoded. The walk never fails and never reads outside
// the file; a shared budget bounds the boxes it looks at.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "libs/raw/preview.hpp"

namespace marblewick_raw::cr3 {

inline constexpr std::uint32_t kBoxBudget = 8192;
inline constexpr std::size_t kMaxFound = 128;

struct Found {
  std::vector<preview::Preview> previews;                        // in the order found
  std::vector<std::pair<std::uint64_t, std::uint64_t>> media;    // top-level mdat payloads
  std::optional<std::uint16_t> orientation;                      // from CMT1
};

// For data of at least 12 bytes whose bytes 4..11 are "ftypcrx "; anything
// else gives an empty result.
Found read(std::span<const std::uint8_t> file);

}  // namespace marblewick_raw::cr3
