#pragma once
// Text positions: byte offsets into UTF-8 text against character indices,
// paragraphs, and word boundaries for word-wise caret moves. Out-of-range
// input is clamped; nothing fails.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_text::layout {

// A paragraph's bytes [first, second), its line break included.
using ParagraphRange = std::pair<std::size_t, std::size_t>;

// The byte offset of character `index`; the byte length at or past the end.
std::size_t byte_index(std::string_view text, std::size_t index);
// The index of the character holding byte `offset` (inside a multi-byte
// character: that character); the character count at or past the end.
std::size_t char_index(std::string_view text, std::size_t offset);
// LF, CR and CR LF each end a paragraph; one more range runs from the last
// break to the end, so an empty text gives one empty range.
std::vector<ParagraphRange> split_paragraphs(std::string_view text);
// The next word end (forward) or the previous word start (backward), in
// characters. Word characters are Unicode alphabetic or numeric; anything
// else (apostrophes, hyphens, underscores) separates words.
std::size_t word_boundary(std::string_view text, std::size_t index, bool forward);

// Whether `c` is a word character: the Alphabetic property or a general
// category of Number.
bool is_word_char(char32_t c);

}  // namespace marblewick_text::layout
