// The ".look" format: XML-like text whose tags are found by plain search;
// the table is hexadecimal little-endian 32-bit floats.
#include <bit>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "libs/cms/lutfile.hpp"
#include "libs/cms/lutfile/text.hpp"

namespace marblewick_cms::lutfile {

namespace {

std::optional<std::string_view> tag_text(std::string_view text, std::string_view tag) {
  const std::string open = fmt::format("<{}>", tag);
  const std::string close = fmt::format("</{}>", tag);
  std::size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  start += open.size();
  std::size_t end = text.find(close, start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view inner = text::trim(text.substr(start, end - start));
  while (inner.starts_with('"')) inner.remove_prefix(1);
  while (inner.ends_with('"')) inner.remove_suffix(1);
  return text::trim(inner);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One float per eight hexadecimal digits, least significant byte first; an
// incomplete last byte or float is dropped.
std::vector<float> decode_floats(std::string_view data) {
  std::vector<float> out;
  out.reserve(data.size() / 8);
  std::uint32_t bits = 0;
  int digits = 0;
  for (char c : data) {
    const int h = hex_value(c);
    if (h < 0) continue;
    // Digit d of the group: byte d / 2, high half first.
    const int byte = digits / 2;
    const int shift = 8 * byte + (digits % 2 == 0 ? 4 : 0);
    bits |= static_cast<std::uint32_t>(h) << shift;
    if (++digits == 8) {
      out.push_back(std::bit_cast<float>(bits));
      bits = 0;
      digits = 0;
    }
  }
  return out;
}

}  // namespace

std::expected<LutFile, LutError> parse_look(std::string_view text) {
  auto size_text = tag_text(text, "size");
  auto size = size_text ? text::parse_integer(*size_text) : std::nullopt;
  if (!size) return std::unexpected(LutError{"no <size> in .look"});
  if (auto supported = LutFile::check_size(*size); !supported)
    return std::unexpected(std::move(supported.error()));
  auto data = tag_text(text, "data");
  if (!data) return std::unexpected(LutError{"no <data> in .look"});

  LutFile lut;
  lut.size = *size;
  lut.table = decode_floats(*data);
  const std::uint64_t points = *size * *size * *size;
  if (lut.table.size() == 4 * points) {
    // (r, g, b, alpha) groups: drop the alphas in place.
    for (std::uint64_t p = 0; p < points; ++p)
      for (int c = 0; c < 3; ++c) lut.table[3 * p + c] = lut.table[4 * p + c];
    lut.table.resize(3 * points);
  }
  lut.title = std::string(tag_text(text, "title").value_or(std::string_view{}));
  return LutFile::check(std::move(lut));
}

}  // namespace marblewick_cms::lutfile
