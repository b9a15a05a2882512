#pragma once
// The JPEG previews a raw file embeds, and their sizes.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace marblewick_raw::preview {

// One embedded JPEG: a range of the buffer the caller passed (which must
// outlive the list) and the size its frame header gives.
struct Preview {
  std::span<const std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class PreviewColorSpace : std::uint8_t { Srgb, AdobeRgb, Undetermined };

// Width and height of a JPEG starting FF D8 FF, from its first SOF0-2.
std::optional<std::pair<std::uint32_t, std::uint32_t>> dct_jpeg_size(std::span<const std::uint8_t> bytes);
// In the order found, without duplicates.
std::vector<Preview> embedded_previews(std::span<const std::uint8_t> file);
PreviewColorSpace embedded_preview_color_space(std::span<const std::uint8_t> file);

}  // namespace marblewick_raw::preview
