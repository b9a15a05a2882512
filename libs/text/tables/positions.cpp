#include "libs/text/tables/positions.hpp"

#include "libs/base/utf8.hpp"

#include <unicode/uchar.h>

#include <algorithm>

namespace marblewick_text::layout {

namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(marblewick_base::next_code_point_lossy(text, pos));
  return out;
}

}  // namespace

bool is_word_char(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(cp) & U_GC_N_MASK) != 0;
}

std::size_t byte_index(std::string_view text, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index && pos < text.size(); ++i) {
    marblewick_base::next_code_point_lossy(text, pos);
  }
  return pos;
}

std::size_t char_index(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() &&
         continuation(static_cast<unsigned char>(text[offset]))) {
    --offset;
  }
  std::size_t count = 0, pos = 0;
  while (pos < offset) {
    marblewick_base::next_code_point_lossy(text, pos);
    ++count;
  }
  return count;
}

std::vector<ParagraphRange> split_paragraphs(std::string_view text) {
  std::vector<ParagraphRange> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.emplace_back(start, i + 1);
      start = i + 1;
    } else if (text[i] == '\r') {
      const std::size_t end = i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
      out.emplace_back(start, end);
      start = end;
      i = end - 1;
    }
  }
  out.emplace_back(start, text.size());
  return out;
}

std::size_t word_boundary(std::string_view text, std::size_t index, bool forward) {
  const std::vector<char32_t> chars = chars_of(text);
  std::size_t i = std::min(index, chars.size());
  if (forward) {
    while (i < chars.size() && !is_word_char(chars[i])) ++i;
    while (i < chars.size() && is_word_char(chars[i])) ++i;
    return i;
  }
  while (i > 0 && !is_word_char(chars[i - 1])) --i;
  while (i > 0 && is_word_char(chars[i - 1])) --i;
  return i;
}

}  // namespace marblewick_text::layout
