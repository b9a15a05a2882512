#include "libs/text/layout/queries.hpp"

#include "libs/text/tables/cjk.hpp"

#include <cmath>
#include <initializer_list>

namespace marblewick_text::layout {

namespace {

struct Range {
  char32_t lo, hi;
};

bool in(char32_t c, std::initializer_list<Range> ranges) {
  for (const Range& r : ranges) {
    if (c >= r.lo && c <= r.hi) return true;
  }
  return false;
}

// Minimum and maximum skipping NaN.
void take_min(float& m, float v) {
  if (!std::isnan(v) && (std::isnan(m) || v < m)) m = v;
}
void take_max(float& m, float v) {
  if (!std::isnan(v) && (std::isnan(m) || v > m)) m = v;
}

// The caret's x and line, or none without lines.
std::optional<std::pair<float, std::size_t>> caret_place(const TextLayout& l, std::size_t index) {
  for (const auto& c : l.clusters) {
    if (c.start == index && c.line < l.lines.size()) return std::pair{c.x + (c.rtl ? c.advance : 0.0f), c.line};
  }
  if (l.lines.empty()) return std::nullopt;
  std::size_t line = l.lines.size() - 1;
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    if (l.lines[i].start <= index && index <= l.lines[i].end) {
      line = i;
      break;
    }
  }
  for (const auto& c : l.clusters) {
    if (c.line == line && c.end == index) return std::pair{c.x + (c.rtl ? 0.0f : c.advance), line};
  }
  return std::pair{l.lines[line].x1, line};
}

}  // namespace

std::optional<LayoutRect> line_bounds(const TextLayout& layout) {
  if (layout.lines.empty()) return std::nullopt;
  LayoutRect r{NAN, NAN, NAN, NAN};
  for (const auto& line : layout.lines) {
    take_min(r[0], line.x0);
    take_min(r[1], line.baseline - line.ascent);
    take_max(r[2], line.x1);
    take_max(r[3], line.baseline + line.descent);
  }
  return r;
}

std::optional<LayoutRect> bounds(const TextLayout& layout) {
  const auto r = line_bounds(layout);
  if (!r || !layout.vertical) return r;
  return LayoutRect{-(*r)[3], (*r)[0], -(*r)[1], (*r)[2]};
}

Caret caret(const TextLayout& layout, std::size_t index) {
  const auto place = caret_place(layout, index);
  if (!place) return {};
  const auto& line = layout.lines[place->second];
  return {place->first, line.baseline - line.ascent, line.baseline + line.descent};
}

LayoutRect caret_segment(const TextLayout& layout, std::size_t index) {
  if (layout.lines.empty()) return {0, 0, 0, 0};
  const Caret c = caret(layout, index);
  if (layout.vertical) return {-c.top, c.x, -c.bottom, c.x};
  return {c.x, c.top, c.x, c.bottom};
}

std::uint8_t vertical_class(char32_t c) {
  if (in(c, {{0x2014, 0x2016}, {0x2025, 0x2026}, {0x2329, 0x232A}, {0x3008, 0x3011},
             {0x3014, 0x301F}, {0x3030, 0x3030}, {0x30A0, 0x30A0}, {0x30FC, 0x30FC},
             {0xFE59, 0xFE5E}, {0xFF08, 0xFF09}, {0xFF0D, 0xFF0D}, {0xFF1A, 0xFF1E},
             {0xFF3B, 0xFF3B}, {0xFF3D, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF60},
             {0xFFE3, 0xFFE3}})) {
    return 2;
  }
  if (in(c, {{0xFF61, 0xFFDC}})) return 0;
  if (cjk::classify(c) ||
      in(c, {{0xA7, 0xA7}, {0xA9, 0xA9}, {0xAE, 0xAE}, {0xB1, 0xB1}, {0xD7, 0xD7}, {0xF7, 0xF7},
             {0xBC, 0xBE}, {0x2E80, 0x2EFF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE4F},
             {0x1F000, 0x1FAFF}})) {
    return 1;
  }
  return 0;
}

}  // namespace marblewick_text::layout
