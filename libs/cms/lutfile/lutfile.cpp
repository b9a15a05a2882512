// LutFile itself: identity tables, validation and choosing a reader.
#include "libs/cms/lutfile.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "libs/cms/lutfile/text.hpp"

namespace marblewick_cms::lutfile {

namespace {

constexpr std::uint64_t kMinSize = 2;
constexpr std::uint64_t kMaxSize = 129;

bool ends_with_ascii_ci(std::string_view name, std::string_view lower_suffix) {
  if (name.size() < lower_suffix.size()) return false;
  std::string_view tail = name.substr(name.size() - lower_suffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_suffix[i]) return false;
  }
  return true;
}

}  // namespace

LutFile LutFile::identity(std::uint64_t size) {
  LutFile lut;
  lut.title = "Identity";
  lut.size = size;
  const float d = static_cast<float>(std::max<std::uint64_t>(size, 2) - 1);
  lut.table.reserve(3 * size * size * size);
  for (std::uint64_t bi = 0; bi < size; ++bi)
    for (std::uint64_t gi = 0; gi < size; ++gi)
      for (std::uint64_t ri = 0; ri < size; ++ri) {
        lut.table.push_back(std::min(static_cast<float>(ri) / d, 1.0f));
        lut.table.push_back(std::min(static_cast<float>(gi) / d, 1.0f));
        lut.table.push_back(std::min(static_cast<float>(bi) / d, 1.0f));
      }
  return lut;
}

std::expected<void, LutError> LutFile::check_size(std::uint64_t size) {
  if (size < kMinSize || size > kMaxSize)
    return std::unexpected(LutError{fmt::format("unsupported LUT size {}", size)});
  return {};
}

std::expected<LutFile, LutError> LutFile::check(LutFile lut) {
  if (auto size = check_size(lut.size); !size) return std::unexpected(std::move(size.error()));
  const std::uint64_t points = lut.size * lut.size * lut.size;
  if (lut.table.size() != 3 * points)
    return std::unexpected(
        LutError{fmt::format("expected {} entries, found {}", points, lut.table.size() / 3)});
  for (float v : lut.table)
    if (!std::isfinite(v)) return std::unexpected(LutError{"non-finite LUT value"});
  return lut;
}

std::expected<LutFile, LutError> parse(std::string_view name,
                                       std::span<const std::uint8_t> bytes) {
  const std::string text = text::decode_utf8_lossy(bytes);
  if (ends_with_ascii_ci(name, ".3dl")) return parse_3dl(text);
  if (ends_with_ascii_ci(name, ".look")) return parse_look(text);
  if (text::trim_start(text).starts_with('<')) return parse_look(text);
  return parse_cube(text);
}

}  // namespace marblewick_cms::lutfile
