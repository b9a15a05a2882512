// The full slice list and the name stem of slice files.

#include "libs/doc/slices.hpp"

#include "libs/base/utf8.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_doc::slices {

namespace {

constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

// Alphanumeric in the Unicode sense: Alphabetic, or a decimal digit, letter
// number or other number.
bool is_alphanumeric(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Decodes the UTF-8 sequence at `text[at]` and returns its length in bytes;
// `c` is kNoCodePoint for a byte that starts no well-formed sequence (that
// byte alone is then one character).
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& c) {
  std::size_t next = at;
  const std::optional<char32_t> decoded = marblewick_base::next_code_point(text, next);
  c = decoded.value_or(kNoCodePoint);
  return decoded ? next - at : 1;
}

// Of a stored slice: the rectangle clipped to the canvas, or {0, 0, 0, 0}
// when nothing of it is left.
Rect clip_to_canvas(const Rect& r, std::int32_t width, std::int32_t height) {
  const Rect c{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, width), std::min(r.y1, height)};
  return c.is_empty() ? Rect{} : c;
}

struct Entry {
  Rect rect;
  std::optional<std::size_t> slice;  // index into the stored list; none: automatic
};

}  // namespace

std::string base_name(std::string_view document_name) {
  const std::size_t dot = document_name.rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos ? document_name : document_name.substr(0, dot);
  if (stem.empty()) return "Untitled";
  std::string out;
  out.reserve(stem.size());
  std::size_t at = 0;
  while (at < stem.size()) {
    char32_t c;
    const std::size_t length = decode_utf8(stem, at, c);
    if (c == U'-' || (c != kNoCodePoint && is_alphanumeric(c))) {
      out.append(stem.substr(at, length));
    } else {
      out.push_back('_');
    }
    at += length;
  }
  return out;
}

std::vector<ResolvedSlice> resolve(std::string_view document_name, std::uint32_t width,
                                   std::uint32_t height, const Slices& slices) {
  constexpr std::uint32_t kLargest = std::numeric_limits<std::int32_t>::max();
  const std::string base = base_name(document_name);
  const auto w = static_cast<std::int32_t>(std::min(width, kLargest));
  const auto h = static_cast<std::int32_t>(std::min(height, kLargest));
  const Rect canvas{0, 0, w, h};

  const std::vector<Slice>& stored = slices.list;
  std::vector<Rect> clipped;
  clipped.reserve(stored.size());
  for (const Slice& slice : stored) clipped.push_back(clip_to_canvas(slice.rect, w, h));

  // The parts of each stored slice that no later slice covers.
  std::vector<Entry> entries;
  std::vector<Rect> piece_rects;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::span<const Rect> later = std::span<const Rect>(clipped).subspan(i + 1);
    for (const Rect& piece : auto_slices(clipped[i], later)) {
      entries.push_back({piece, i});
      piece_rects.push_back(piece);
    }
  }
  for (const Rect& free : auto_slices(canvas, piece_rects)) entries.push_back({free, std::nullopt});

  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
    if (a.rect.y0 != b.rect.y0) return a.rect.y0 < b.rect.y0;
    return a.rect.x0 < b.rect.x0;
  });

  const std::size_t count = entries.size();
  std::vector<bool> named(stored.size(), false);
  std::vector<ResolvedSlice> out;
  out.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    const Entry& entry = entries[index];
    const std::size_t number = index + 1;
    ResolvedSlice r;
    r.number = number;
    r.rect = entry.rect;
    const Slice* slice = entry.slice ? &stored[*entry.slice] : nullptr;
    if (slice && !slice->name.empty()) {
      // The slice's first entry carries its name alone, later ones a number.
      if (!named[*entry.slice]) {
        named[*entry.slice] = true;
        r.name = slice->name;
      } else {
        r.name = fmt::format("{}-{:02}", slice->name, number);
      }
    } else {
      r.name = count == 1 ? base : fmt::format("{}_{:02}", base, number);
    }
    if (slice) {
      r.id = slice->id;
      r.origin = slice->origin;
      r.kind = slice->kind;
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace marblewick_doc::slices
