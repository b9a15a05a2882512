#pragma once
// Caret helpers over a finished layout: the text position under a point,
// line starts and ends, and the line above or below. Positions handed in
// and out are character indices; nothing fails, everything is clamped.

#include "libs/text/layout/text_layout.hpp"

#include <cstddef>
#include <string_view>
#include <utility>

namespace marblewick_text::layout {

// The byte offset under the layout point (u along the lines, v across).
std::size_t hit_test_line(const TextLayout& layout, float u, float v);

// The character under a layer point and the index of the nearest line.
std::pair<std::size_t, std::size_t> hit_char(const TextLayout& layout, std::string_view text,
                                             float x, float y);
// The start (end false) or end of the line holding the character index.
std::size_t line_edge(const TextLayout& layout, std::string_view text, std::size_t index,
                      bool end);
// The character on the neighbouring line (direction < 0: up) nearest the
// position along the line.
std::size_t line_step(const TextLayout& layout, std::string_view text, std::size_t index,
                      int direction, float position);

}  // namespace marblewick_text::layout
