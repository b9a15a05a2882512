#pragma once
// UTF-8 checking, decoding and repair. Well-formed means what Unicode says:
// no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
// Repair replaces each maximal ill-formed subpart (the longest start of a
// sequence that could still have been well formed, or one byte) with one
// U+FFFD, as Unicode recommends: "\xE2\x82" and "\xE2\x82\x41" both give one
// U+FFFD, the latter followed by "A".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace marblewick_base {

// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

// Decodes the code point at `pos` and advances `pos` past it; nothing, with
// `pos` unchanged, at an ill-formed sequence or at the end.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

// Decodes the code point at `pos` (which must be before the end) and advances
// `pos` past it; at an ill-formed sequence, U+FFFD with `pos` past the
// maximal ill-formed subpart.
char32_t next_code_point_lossy(std::string_view text, std::size_t& pos);

// `text` with every maximal ill-formed subpart replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);
std::string to_valid_utf8(std::span<const std::uint8_t> bytes);

// Appends `code_point` (at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// Whether `code_point` has the Unicode White_Space property.
bool is_white_space(char32_t code_point) noexcept;

// `text` without White_Space characters at either end; ill-formed bytes
// count as U+FFFD, which is kept.
std::string_view trim_white_space(std::string_view text);

}  // namespace marblewick_base
