// The whole profile: the tag list in its fixed order, the data area with
// equal blocks stored once, the tag table and the constant header.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/write.hpp"
#include "libs/cms/write/numbers.hpp"
#include "libs/cms/write/tags.hpp"

namespace marblewick_cms::write {

using detail::put_sig;
using detail::put_u16;
using detail::put_u32;

namespace {

struct Tag {
  std::string_view signature;
  Bytes data;
};

std::optional<Bytes> lookup_tag(const Lut& lut, Direction direction) {
  switch (lut.kind) {
    case LutKind::Lut8:
      return encode_mft(lut, Precision::Bits8);
    case LutKind::Lut16:
      return encode_mft(lut, Precision::Bits16);
    case LutKind::LutAB:
      break;
  }
  return encode_ab(lut, direction);
}

std::vector<Tag> tag_list(const Profile& p) {
  std::vector<Tag> tags;
  tags.reserve(18);
  tags.push_back({"desc", mluc(p.description)});
  tags.push_back({"cprt", mluc(p.copyright)});
  tags.push_back({"wtpt", xyz_type(p.white_point[0], p.white_point[1], p.white_point[2])});
  if (p.black_point) {
    const math::Xyz& b = *p.black_point;
    tags.push_back({"bkpt", xyz_type(b[0], b[1], b[2])});
  }
  if (p.chad) tags.push_back({"chad", detail::sf32_matrix(*p.chad)});
  if (p.colorants) {
    const math::Mat3& m = *p.colorants;
    constexpr std::array<std::string_view, 3> sigs{"rXYZ", "gXYZ", "bXYZ"};
    for (std::size_t j = 0; j < 3; ++j)
      tags.push_back({sigs[j], xyz_type(m[j], m[3 + j], m[6 + j])});
  }
  if (p.rgb_trc) {
    constexpr std::array<std::string_view, 3> sigs{"rTRC", "gTRC", "bTRC"};
    for (std::size_t j = 0; j < 3; ++j) tags.push_back({sigs[j], curve_elem((*p.rgb_trc)[j])});
  }
  if (p.gray_trc) tags.push_back({"kTRC", curve_elem(*p.gray_trc)});
  constexpr std::array<std::string_view, 3> a2b_sigs{"A2B0", "A2B1", "A2B2"};
  constexpr std::array<std::string_view, 3> b2a_sigs{"B2A0", "B2A1", "B2A2"};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!p.a2b[i]) continue;
    if (auto data = lookup_tag(*p.a2b[i], Direction::DeviceToPcs)) {
      tags.push_back({a2b_sigs[i], std::move(*data)});
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (!p.b2a[i]) continue;
    if (auto data = lookup_tag(*p.b2a[i], Direction::PcsToDevice)) {
      tags.push_back({b2a_sigs[i], std::move(*data)});
    }
  }
  return tags;
}

void put_header(Bytes& out, const Profile& p, std::uint32_t size) {
  put_u32(out, size);
  put_u32(out, 0);           // preferred CMM
  put_u32(out, 0x04300000);  // version 4.3
  put_u32(out, p.profile_class.signature());
  put_u32(out, p.color_space.signature());
  put_sig(out, p.pcs == Pcs::Lab ? "Lab " : "XYZ ");
  // A constant creation date, so that equal profiles give equal bytes.
  for (std::uint16_t v : {2026, 1, 1, 0, 0, 0}) put_u16(out, v);
  put_sig(out, "acsp");
  out.resize(64, 0);  // platform, flags, manufacturer, model, attributes
  put_u32(out, p.intent);
  // The D50 illuminant at s15Fixed16 resolution.
  put_u32(out, 0x0000F6D6);
  put_u32(out, 0x00010000);
  put_u32(out, 0x0000D32D);
  out.resize(128, 0);  // creator, profile ID (zero), reserved
}

}  // namespace

Bytes encode(const Profile& profile) {
  const std::vector<Tag> tags = tag_list(profile);
  const std::size_t data_start = 132 + 12 * tags.size();

  // Data area and one (offset, size) per tag; a block whose bytes equal an
  // earlier block's is not stored again.
  struct Block {
    std::size_t tag;  // the first tag that stored it
    std::size_t offset;
  };
  Bytes data;
  std::vector<Block> blocks;
  std::vector<std::pair<std::size_t, std::size_t>> entries;  // offset, size
  entries.reserve(tags.size());
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const Bytes& bytes = tags[t].data;
    const auto same =
        std::ranges::find_if(blocks, [&](const Block& b) { return tags[b.tag].data == bytes; });
    if (same != blocks.end()) {
      entries.emplace_back(same->offset, bytes.size());
      continue;
    }
    const std::size_t offset = data_start + data.size();
    data.insert(data.end(), bytes.begin(), bytes.end());
    detail::pad4(data);
    blocks.push_back({t, offset});
    entries.emplace_back(offset, bytes.size());
  }

  const auto size = marblewick_base::narrow<std::uint32_t>(data_start + data.size());
  Bytes out;
  out.reserve(size);
  put_header(out, profile, size);
  put_u32(out, static_cast<std::uint32_t>(tags.size()));
  for (std::size_t t = 0; t < tags.size(); ++t) {
    put_sig(out, tags[t].signature);
    put_u32(out, static_cast<std::uint32_t>(entries[t].first));
    put_u32(out, static_cast<std::uint32_t>(entries[t].second));
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace marblewick_cms::write
