#pragma once
// Queries on a finished layout: the union of its lines' boxes (in layout
// space and in document orientation), the caret of a text position and its
// line segment, and the vertical class of a character in vertical text.

#include "libs/text/layout/text_layout.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace marblewick_text::layout {

using LayoutRect = std::array<float, 4>;  // x0, y0, x1, y1

std::optional<LayoutRect> line_bounds(const TextLayout& layout);
// line_bounds turned to document orientation for vertical text.
std::optional<LayoutRect> bounds(const TextLayout& layout);

struct Caret {
  float x = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;

  friend bool operator==(const Caret&, const Caret&) = default;
};

// The caret of byte offset `index` in layout space.
Caret caret(const TextLayout& layout, std::size_t index);
// The caret's line in document orientation: (x0, y0, x1, y1).
LayoutRect caret_segment(const TextLayout& layout, std::size_t index);

// 2: CJK punctuation, brackets and dashes; 1: CJK characters and symbols of
// the same kind; 0: everything else (halfwidth forms included).
std::uint8_t vertical_class(char32_t c);

}  // namespace marblewick_text::layout
