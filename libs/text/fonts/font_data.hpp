#pragma once
// The gate in-memory font data passes before the font database takes it,
// and the two ways new font bytes are made: inflating an embedded font and
// cutting one face out of a collection.

#include "libs/text/fonts/blob.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_text::fonts {

inline constexpr std::uint64_t kMaxFontBytes = 268'435'456;     // 256 MiB
inline constexpr std::uint64_t kMaxInflatedBytes = 16'777'216;  // 16 MiB
inline constexpr std::uint32_t kMaxVariationAxes = 4096;
inline constexpr std::uint32_t kMaxCollectionFaces = 256;

// Admits the blob unchanged, admits a repaired copy (a collection that
// lists a face twice or lists faces whose table directory cannot be read
// keeps only its good, distinct faces), or rejects it: too large or small,
// not an OpenType font or collection, more than 4096 variation axes, a
// collection of 0 or more than 256 faces or with no good face.
std::optional<FontBlob> sanitize_font_blob(FontBlob blob);

// Raw deflate data inflated; empty when damaged or above 16 MiB.
std::vector<std::uint8_t> inflate_font(std::span<const std::uint8_t> deflated);

// Face `index` of the file as a file of its own: the same blob for face 0
// of a single font; for a collection a copy whose header lists that face
// alone. None otherwise.
std::optional<FontBlob> isolated_face(FontBlob blob, std::uint32_t index);

}  // namespace marblewick_text::fonts
