#pragma once
// Colour tables (.act): 256 RGB triples, optionally followed by the number
// of colours in use and the index of the transparent one.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::act {

inline constexpr std::size_t MAX_COLORS = 256;
inline constexpr std::size_t TABLE_BYTES = 768;
inline constexpr std::uint16_t NO_TRANSPARENT_INDEX = 0xFFFF;

// 768 bytes, or 772 with the trailer: written when a count or a
// transparent index is given (count 256 when only the index is).
error::PsdResult<io::Bytes> write(std::span<const std::array<std::uint8_t, 3>> colors,
                                  std::optional<std::uint16_t> count,
                                  std::optional<std::uint16_t> transparent_index);

}  // namespace marblewick_psd::act
