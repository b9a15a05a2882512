#include "libs/psd/descriptor.hpp"

#include <limits>
#include <span>

#include "libs/base/num_cast.hpp"
#include "libs/base/utf16.hpp"

namespace marblewick_psd::descriptor {

UnicodeString UnicodeString::new_nul(std::string_view text) {
  UnicodeString s;
  s.units = marblewick_base::utf16_units_within(text, std::numeric_limits<std::size_t>::max());
  s.units.push_back(0);
  return s;
}

PsdResult<UnicodeString> UnicodeString::read(io::Reader& r) {
  auto units = io::read_unicode_units(r);
  if (!units) return std::unexpected(units.error());
  return UnicodeString{std::move(*units)};
}

void UnicodeString::write(io::Bytes& out) const {
  // Strings the program builds are far below 2^32 units; a larger one is a
  // caller's breach.
  io::put_u32(out, marblewick_base::narrow<std::uint32_t>(units.size()));
  for (const std::uint16_t u : units) io::put_u16(out, u);
}

std::string UnicodeString::to_string_lossy() const {
  std::span<const std::uint16_t> text(units);
  while (!text.empty() && text.back() == 0) text = text.first(text.size() - 1);
  return marblewick_base::utf16_to_utf8_lossy(text);
}

}  // namespace marblewick_psd::descriptor
