#pragma once
// UTF-16 code units to and from UTF-8 text, and the Latin-1 reading of
// one-byte names. Stored UTF-16 (file formats, descriptors) is hostile: an
// unpaired surrogate becomes U+FFFD instead of failing. Text handed to a
// writer whose field holds a bounded number of units is cut at a character
// boundary, never between the two units of a surrogate pair.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_base {

// `units` as UTF-8; each unpaired surrogate (a high one not followed by a
// low one, or a lone low one) becomes U+FFFD. NUL units are kept.
std::string utf16_to_utf8_lossy(std::span<const std::uint16_t> units);

// The UTF-16 units of `text`, character by character, stopping before the
// first character whose units would take the total above `max_units`: a
// character outside the Basic Multilingual Plane takes two units and is
// never split. Ill-formed UTF-8 in `text` is read as U+FFFD (one per
// maximal ill-formed subpart, as to_valid_utf8 does).
std::vector<std::uint16_t> utf16_units_within(std::string_view text, std::size_t max_units);

// Appends the one or two UTF-16 units of `code_point` (at most U+10FFFF,
// not a surrogate).
void append_utf16(std::vector<std::uint16_t>& out, char32_t code_point);

// `bytes` as text: unchanged when they are well-formed UTF-8, otherwise
// every byte read as ISO-8859-1 (the code point equal to the byte's value),
// so that old one-byte names still read as the characters they meant.
std::string utf8_or_latin1(std::span<const std::uint8_t> bytes);

}  // namespace marblewick_base
