// XYZType and the s15Fixed16 array of the chromatic adaptation tag.

#include "libs/cms/profile/decode.hpp"

namespace marblewick_cms::profile {

std::expected<math::Xyz, CmsError> decode_xyz(Bytes tag, std::uint32_t tag_signature) {
  if (tag.size() < 20 || read_u32(tag, 0) != sig("XYZ ")) {
    return std::unexpected(
        CmsError::invalid("tag " + signature_text(tag_signature) + " is not XYZType"));
  }
  return math::Xyz{read_s15f16(tag, 8), read_s15f16(tag, 12), read_s15f16(tag, 16)};
}

std::optional<math::Mat3> decode_chad(Bytes tag) {
  if (tag.size() < 44 || read_u32(tag, 0) != sig("sf32")) return std::nullopt;
  math::Mat3 m{};
  for (std::size_t k = 0; k < 9; ++k) m[k] = read_s15f16(tag, 8 + 4 * k);
  return m;
}

}  // namespace marblewick_cms::profile
