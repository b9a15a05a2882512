#pragma once
// Nikon NEF data in the maker note's own storage: the Huffman-coded format
// with its linearisation table, and the packed 12- and 14-bit formats.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/sensor/plane.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::nefc {

// The linearisation table: an optional curve and the four initial vertical
// predictors (even rows columns 0 and 1, odd rows columns 0 and 1).
struct Table {
  std::optional<std::vector<std::uint16_t>> curve;
  std::array<std::int32_t, 4> predictors{};
};

std::expected<sensor::SensorPlane, RawError> read_compressed(const tiff::Tiff& tiff,
                                                             std::span<const tiff::IfdEntry> raw,
                                                             const std::optional<tiff::Tiff>& maker_note,
                                                             std::span<const tiff::IfdEntry> maker_entries,
                                                             const Limits& limits);
std::expected<Table, RawError> parse_table(std::span<const std::uint8_t> bytes, bool little_endian, std::uint32_t bits);
std::expected<std::vector<std::uint16_t>, RawError> decode(std::span<const std::uint8_t> data, std::uint64_t width,
                                                           std::uint64_t height, std::uint32_t bits, const Table& table);
std::expected<sensor::SensorPlane, RawError> read_packed(const tiff::Tiff& tiff, std::span<const tiff::IfdEntry> raw,
                                                         std::uint32_t bits, const Limits& limits);
std::expected<std::vector<std::uint16_t>, RawError> unpack_little_rows(std::span<const std::uint8_t> bytes,
                                                                       std::uint64_t width, std::uint64_t height,
                                                                       std::uint32_t bits);

// The Huffman trees A..D: code counts per length (length 1 first) and
// symbols in code order.
struct Tree {
  std::vector<std::uint8_t> counts;
  std::vector<std::uint8_t> symbols;
};
const Tree& tree(bool curve, std::uint32_t bits);

}  // namespace marblewick_raw::nefc
