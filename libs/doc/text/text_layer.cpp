#include "libs/doc/text/text_layer.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace marblewick_doc {

namespace {

constexpr bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The first position at or after `at` that is the end of the text or holds
// a byte that starts a character.
std::uint64_t next_char_boundary(std::string_view text, std::uint64_t at) {
  while (at < text.size() && is_continuation_byte(text[at])) ++at;
  return at;
}

// Stored runs cut to the text: see TextLayer::char_runs. Run is TextRun or
// ParagraphRun; `base` styles what no stored run covers.
template <typename Run, typename Style>
std::vector<Run> normalise_runs(std::string_view text, std::span<const Run> stored,
                                const Style& base) {
  if (text.empty()) return {Run{0, stored.empty() ? base : stored.front().style}};

  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t size = text.size();
  std::vector<Run> result;
  std::uint64_t pos = 0;
  for (const Run& run : stored) {
    if (pos >= size) break;
    std::uint64_t end = run.len > max - pos ? max : pos + run.len;
    if (end > size) end = size;
    if (end != 0) end = next_char_boundary(text, end);
    if (end <= pos) continue;
    result.push_back(Run{end - pos, run.style});
    pos = end;
  }
  if (pos < size) {
    if (result.empty()) {
      result.push_back(Run{size, base});
    } else {
      result.back().len += size - pos;
    }
  }
  return result;
}

// Whether the lengths of all runs but the last add up to exactly `size`,
// an overflowing sum counting as unequal.
bool all_but_last_cover(std::span<const text::ParagraphRun> stored, std::uint64_t size) {
  std::uint64_t sum = 0;
  for (const auto& run : stored.first(stored.size() - 1)) {
    if (run.len > std::numeric_limits<std::uint64_t>::max() - sum) return false;
    sum += run.len;
  }
  return sum == size;
}

}  // namespace

text::CharStyle TextLayer::base_char_style() const {
  text::CharStyle style;
  style.font_family = font_family;
  style.size_pt = size_pt;
  style.color = color;
  return style;
}

std::vector<text::TextRun> TextLayer::char_runs() const {
  return normalise_runs<text::TextRun>(text, runs, base_char_style());
}

std::vector<text::ParagraphRun> TextLayer::paragraph_runs() const {
  auto result = normalise_runs<text::ParagraphRun>(text, paragraphs, text::ParagraphStyle{});
  if (text.empty()) return result;
  // The empty paragraph after a final line break keeps the style of a last
  // stored run that starts exactly at the end of the text.
  const char last = text.back();
  const bool ends_with_break = last == '\n' || last == '\r';
  if (ends_with_break && paragraphs.size() >= 2 && paragraphs.back().len <= 1 &&
      all_but_last_cover(paragraphs, text.size())) {
    result.push_back(text::ParagraphRun{0, paragraphs.back().style});
  }
  return result;
}

void TextLayer::sync_summary() {
  if (runs.empty()) return;
  const text::CharStyle& first = runs.front().style;
  font_family = first.font_family;
  size_pt = first.size_pt;
  color = first.color;
}

bool operator==(const TextLayer& a, const TextLayer& b) {
  const bool same_psd_raw =
      a.psd_raw == b.psd_raw || (a.psd_raw && b.psd_raw && *a.psd_raw == *b.psd_raw);
  return same_psd_raw && a.text == b.text && a.font_family == b.font_family &&
         a.size_pt == b.size_pt && a.color == b.color && a.transform == b.transform &&
         a.cache == b.cache && a.runs == b.runs && a.paragraphs == b.paragraphs &&
         a.shape == b.shape && a.orientation == b.orientation && a.antialias == b.antialias &&
         a.warp == b.warp;
}

}  // namespace marblewick_doc
