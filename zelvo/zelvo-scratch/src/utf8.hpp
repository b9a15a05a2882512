#pragma once
// UTF-8 checks and decoding for path and name texts of the scratch library.
// Paths are bytes on Linux; these helpers decide when a path "is text" and
// make a shown form of one that is not.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo_scratch::utf8 {

bool valid(std::string_view bytes);

// `bytes` with each maximal ill-formed subsequence replaced by one U+FFFD
// (the usual "lossy" decoding).
std::string lossy(std::string_view bytes);

// Decodes the code point at `pos` and advances `pos` past it; nothing (and
// `pos` unchanged) at an ill-formed sequence or at the end.
std::optional<char32_t> next(std::string_view bytes, std::size_t& pos);

void append(std::string& out, char32_t code_point);

// Unicode lower case of valid UTF-8 text, independent of the process locale.
std::string to_lower(std::string_view text);

void ascii_lower_in_place(std::string& text);

}  // namespace zelvo_scratch::utf8
