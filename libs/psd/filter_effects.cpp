#include "libs/psd/filter_effects.hpp"

#include <algorithm>

#include "libs/base/num_cast.hpp"

namespace marblewick_psd::filter_effects {

using error::Limit;
using error::PsdError;
using marblewick_base::checked_mul;
using marblewick_base::saturating_add;
using marblewick_base::saturating_mul;

PsdResult<std::uint64_t> EffectsPlane::checked_decoded_len(std::uint64_t width,
                                                           std::uint64_t height,
                                                           std::uint16_t depth) const {
  const std::optional<std::uint64_t> len =
      depth == 1 ? checked_mul(width / 8 + (width % 8 != 0), height)
                 : checked_mul(std::max<std::uint64_t>(depth / 8, 1), width)
                       .and_then([height](std::uint64_t row) { return checked_mul(row, height); });
  if (!len) return std::unexpected(PsdError::limit(Limit::DecodedSizeOverflow));
  // The most a stored plane of n bytes can expand to: PackBits at most 128
  // bytes from 2, deflate at most 1032 from 1.
  const std::uint64_t n = data.size();
  std::uint64_t bound = 0;
  switch (compression.kind) {
    case compression::Compression::Raw: bound = n; break;
    case compression::Compression::Rle: bound = saturating_mul(64, n); break;
    default: bound = saturating_add(saturating_mul(1032, n), 64); break;
  }
  if (*len > bound)
    return std::unexpected(
        PsdError::invalid("filter effects: plane larger than its data can hold"));
  return *len;
}

PsdResult<std::vector<std::uint8_t>> EffectsPlane::decode(std::uint64_t width, std::uint64_t height,
                                                          std::uint16_t depth,
                                                          std::uint64_t budget) const {
  if (auto len = checked_decoded_len(width, height, depth); !len)
    return std::unexpected(len.error());
  return compression::decode_planes(compression, data, {1, width, height, depth, true}, budget);
}

}  // namespace marblewick_psd::filter_effects
