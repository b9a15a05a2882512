#pragma once
// Text helpers shared by the LUT file readers: UTF-8 repair, Unicode white
// space, lines, tokens and the number grammar of the formats.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace marblewick_cms::lutfile::text {

// Decodes bytes as UTF-8, each invalid sequence (maximal subpart) becoming
// U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// Byte length of the Unicode white-space character starting at `pos`, or 0.
// Matching is by byte pattern, so it works on text that is not valid UTF-8.
std::size_t space_len(std::string_view s, std::size_t pos);

std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
inline std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

// The next token (non-empty run between white space) of `rest`, which is
// advanced past it; nothing when only white space is left.
std::optional<std::string_view> next_token(std::string_view& rest);

// Splits at line feeds; a carriage return just before a line feed belongs to
// the break; no empty line follows a final line feed.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view rest_;
  bool done_ = false;
};

// Decimal number tokens ("12", "12.", ".5", "-1e-3", "+inf", "NaN"), read to
// the nearest value; too large gives infinity, too small zero.
std::optional<float> parse_f32(std::string_view token);
std::optional<double> parse_f64(std::string_view token);

// An optional "+" and one or more digits, below 2^64.
std::optional<std::uint64_t> parse_integer(std::string_view token);

}  // namespace marblewick_cms::lutfile::text
