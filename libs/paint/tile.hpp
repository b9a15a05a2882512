#pragma once
// Grey tiles: single-channel images of 16-bit samples (0 no coverage, 65535
// full) used for sampled tips, texture patterns and tip previews, and the
// base64 codec that carries them (and other bytes) inside JSON.

#include "libs/base/json/hook.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_paint::tile {

struct GrayTile {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Row by row from the top; shared, never changed in place.
  std::shared_ptr<const std::vector<std::uint16_t>> data;

  GrayTile() = default;
  GrayTile(std::uint32_t w, std::uint32_t h, std::vector<std::uint16_t> samples);

  std::span<const std::uint16_t> samples() const;
  // Both sides at least 1 and exactly width × height samples.
  bool well_formed() const;

  // A reduced copy whose longer side is at most about `max_side`, its
  // samples brought to 8-bit levels (multiples of 257).
  GrayTile preview(std::uint32_t max_side) const;

  // Sizes and samples, whether or not the buffer is shared.
  bool operator==(const GrayTile& other) const;

  // {"width", "height", "data"}: data is the base64 of the samples, low byte
  // first; also read as an array of numbers 0..1.
  static marblewick_base::json::Status json_read(const nlohmann::json& in, GrayTile& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const GrayTile& tile);
};

// A tile the preset store keeps as a file of its own, named by `key`.
struct StoredTile {
  std::string key;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const GrayTile> preview;
  // Attached by the store once loaded; never part of the JSON form.
  std::shared_ptr<const GrayTile> full;

  bool operator==(const StoredTile& other) const;

  static marblewick_base::json::Status json_read(const nlohmann::json& in, StoredTile& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const StoredTile& tile);
};

// A texture image ready for sampling: width × height floats 0..1, row by
// row; shared read-only once made.
struct PatternImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> samples;
  bool operator==(const PatternImage&) const = default;
};

// Standard base64 (RFC 4648 alphabet) with "=" padding, no line breaks.
std::string b64_encode(std::span<const std::uint8_t> bytes);
// Skips space, tab, line feed, form feed and carriage return; none for text
// that is not acceptable base64.
std::optional<std::vector<std::uint8_t>> b64_decode(std::string_view text);

}  // namespace marblewick_paint::tile
