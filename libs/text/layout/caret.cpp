#include "libs/text/layout/caret.hpp"

#include "libs/text/tables/positions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marblewick_text::layout {

namespace {

float line_distance(const LineInfo& line, float v) {
  const float top = line.baseline - line.ascent, bottom = line.baseline + line.descent;
  if (v < top) return top - v;
  if (v > bottom) return v - bottom;
  return 0.0f;
}

std::size_t nearest_line(const TextLayout& layout, float v) {
  std::size_t best = 0;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const float d = line_distance(layout.lines[i], v);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

// The offset of the cluster edge nearest `u` among the line's clusters;
// the line's end when it has none.
std::size_t nearest_edge(const TextLayout& layout, std::size_t line, float u) {
  std::size_t answer = layout.lines[line].end;
  float best = std::numeric_limits<float>::infinity();
  for (const CaretCluster& c : layout.clusters) {
    if (c.line != line) continue;
    const bool left = u < c.x + c.advance / 2.0f;
    const float d = left ? std::fabs(u - c.x) : std::fabs(u - (c.x + c.advance));
    if (d < best) {
      best = d;
      answer = left != c.rtl ? c.start : c.end;
    }
  }
  return answer;
}

// The last line holding the byte offset, else the last line.
std::size_t line_of(const TextLayout& layout, std::size_t offset) {
  for (std::size_t i = layout.lines.size(); i-- > 0;) {
    if (layout.lines[i].start <= offset && offset <= layout.lines[i].end) return i;
  }
  return layout.lines.size() - 1;
}

std::size_t char_count(std::string_view text) { return char_index(text, text.size()); }

}  // namespace

std::size_t hit_test_line(const TextLayout& layout, float u, float v) {
  if (layout.lines.empty()) return 0;
  return nearest_edge(layout, nearest_line(layout, v), u);
}

std::pair<std::size_t, std::size_t> hit_char(const TextLayout& layout, std::string_view text,
                                             float x, float y) {
  const float u = layout.vertical ? y : x;
  const float v = layout.vertical ? -x : y;
  const std::size_t offset = hit_test_line(layout, u, v);
  const std::size_t line = layout.lines.size() > 1 ? nearest_line(layout, v) : 0;
  return {char_index(text, offset), line};
}

std::size_t line_edge(const TextLayout& layout, std::string_view text, std::size_t index,
                      bool end) {
  const std::size_t clamped = std::min(index, char_count(text));
  if (layout.lines.empty()) return clamped;
  const LineInfo& line = layout.lines[line_of(layout, byte_index(text, clamped))];
  return char_index(text, end ? line.end : line.start);
}

std::size_t line_step(const TextLayout& layout, std::string_view text, std::size_t index,
                      int direction, float position) {
  const std::size_t count = char_count(text);
  const std::size_t clamped = std::min(index, count);
  if (layout.lines.empty()) return clamped;
  const std::size_t current = line_of(layout, byte_index(text, clamped));
  if (direction >= 0 && current + 1 >= layout.lines.size()) return count;
  if (direction < 0 && current == 0) return 0;
  const std::size_t target = direction < 0 ? current - 1 : current + 1;
  return char_index(text, nearest_edge(layout, target, position));
}

}  // namespace marblewick_text::layout
