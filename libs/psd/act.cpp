#include "libs/psd/act.hpp"

namespace marblewick_psd::act {

error::PsdResult<io::Bytes> write(std::span<const std::array<std::uint8_t, 3>> colors,
                                  std::optional<std::uint16_t> count,
                                  std::optional<std::uint16_t> transparent_index) {
  if (colors.size() > MAX_COLORS)
    return std::unexpected(error::PsdError::limit(error::Limit::ActColorCount));
  io::Bytes out;
  out.reserve(TABLE_BYTES + 4);
  for (const auto& c : colors) io::put_bytes(out, c);
  out.resize(TABLE_BYTES, 0);
  if (count || transparent_index) {
    io::put_u16(out, count.value_or(MAX_COLORS));
    io::put_u16(out, transparent_index.value_or(NO_TRANSPARENT_INDEX));
  }
  return out;
}

}  // namespace marblewick_psd::act
