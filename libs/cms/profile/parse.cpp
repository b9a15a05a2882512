// Profile::parse: header, tag table, the tags the engine reads, and the
// channel check of the lookups.

#include <string>
#include <vector>

#include "libs/cms/profile.hpp"
#include "libs/cms/profile/decode.hpp"

namespace marblewick_cms::profile {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTagTableStart = 132;
constexpr std::size_t kTagEntrySize = 12;

struct TagEntry {
  std::uint32_t signature;
  std::uint64_t offset;
  std::uint64_t size;
};

// The tag table of one parse and the bytes its tags may reach.
class Tags {
 public:
  Tags(Bytes profile, std::vector<TagEntry> entries)
      : profile_(profile), entries_(std::move(entries)) {}

  // The first entry with this signature: none when absent, Truncated when it
  // reaches past the profile length, else its bytes.
  std::expected<std::optional<Bytes>, CmsError> find(std::uint32_t signature) const {
    for (const TagEntry& e : entries_) {
      if (e.signature != signature) continue;
      // Offsets and sizes are 32-bit, so their sum cannot overflow here.
      if (e.offset + e.size > profile_.size()) return std::unexpected(CmsError::truncated());
      return profile_.subspan(static_cast<std::size_t>(e.offset),
                              static_cast<std::size_t>(e.size));
    }
    return std::optional<Bytes>();
  }

 private:
  Bytes profile_;
  std::vector<TagEntry> entries_;
};

// Reads an optional tag through `decode`: none when absent, the lookup's or
// the decoder's error otherwise.
template <class Decode>
auto read_tag(const Tags& tags, std::uint32_t signature, Decode&& decode)
    -> std::expected<std::optional<typename std::invoke_result_t<Decode, Bytes>::value_type>,
                     CmsError> {
  using Value = typename std::invoke_result_t<Decode, Bytes>::value_type;
  auto found = tags.find(signature);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::optional<Value>();
  auto decoded = decode(**found);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return std::optional<Value>(std::move(*decoded));
}

std::uint8_t header_intent(std::uint32_t v) {
  // Bits 16-31 are not looked at; a value in bits 2-15 is not an intent.
  if ((v & 0x0000'FFFCu) != 0) return 0;
  return static_cast<std::uint8_t>(v & 3u);
}

std::expected<void, CmsError> check_lut_channels(const Profile& p, std::uint32_t pcs_channels) {
  const std::uint32_t d = p.color_space.channels();
  const auto detail = [&](const char* which, const Lut& lut) {
    return std::string(which) + " tag has " + std::to_string(lut.inputs) + "\u2192" +
           std::to_string(lut.outputs) + " channels for a " + p.color_space.to_string() +
           " profile";
  };
  for (const auto& lut : p.a2b) {
    if (!lut) continue;
    if ((d != 0 && lut->inputs != d) || (pcs_channels != 0 && lut->outputs != pcs_channels)) {
      return std::unexpected(CmsError::invalid(detail("AToB", *lut)));
    }
  }
  for (const auto& lut : p.b2a) {
    if (!lut) continue;
    if ((pcs_channels != 0 && lut->inputs != pcs_channels) || (d != 0 && lut->outputs != d)) {
      return std::unexpected(CmsError::invalid(detail("BToA", *lut)));
    }
  }
  return {};
}

}  // namespace

std::expected<Profile, CmsError> Profile::parse(std::span<const std::uint8_t> data) {
  reset_curve_sample_budget();
  if (data.size() < kTagTableStart) return std::unexpected(CmsError::truncated());
  if (read_u32(data, 36) != sig("acsp")) return std::unexpected(CmsError::not_icc());

  // A declared size below the header or beyond the data is ignored; tags
  // never reach past the profile length.
  const std::uint64_t declared = read_u32(data, 0);
  const std::size_t length =
      declared >= kTagTableStart && declared <= data.size() ? static_cast<std::size_t>(declared)
                                                            : data.size();
  const Bytes profile = data.first(length);

  Profile p;
  p.profile_class = ProfileClass::from_sig(read_u32(data, 12));
  p.version = {data[8], data[9]};
  p.color_space = ColorSpace::from_sig(read_u32(data, 16));
  const std::uint32_t pcs_sig = read_u32(data, 20);
  p.pcs = pcs_sig == sig("Lab ") ? Pcs::Lab : Pcs::Xyz;
  p.intent = header_intent(read_u32(data, 64));

  const std::uint32_t count = read_u32(data, kHeaderSize);
  if (count > kMaxTags) {
    return std::unexpected(CmsError::invalid(std::to_string(count) + " tags"));
  }
  std::vector<TagEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kTagTableStart + kTagEntrySize * i;
    if (at + kTagEntrySize > length) return std::unexpected(CmsError::truncated());
    entries.push_back({read_u32(data, at), read_u32(data, at + 4), read_u32(data, at + 8)});
  }
  const Tags tags(profile, std::move(entries));

  const auto xyz_of = [](std::uint32_t signature) {
    return [signature](Bytes b) { return decode_xyz(b, signature); };
  };
  const auto curve_of = [](Bytes b) -> std::expected<curve::Curve, CmsError> {
    auto parsed = parse_curve(b);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return std::move(parsed->curve);
  };
  const auto text_of = [](Bytes b) -> std::expected<std::string, CmsError> {
    return parse_text(b);
  };

  // White point: required to be readable when present.
  auto white = read_tag(tags, sig("wtpt"), xyz_of(sig("wtpt")));
  if (!white) return std::unexpected(std::move(white.error()));
  if (*white) p.white_point = **white;

  // Black point: optional content; any fault just leaves it out.
  if (auto black = read_tag(tags, sig("bkpt"), xyz_of(sig("bkpt"))); black && *black) {
    p.black_point = **black;
  }

  // Chromatic adaptation: out of bounds fails, any other content is ignored.
  auto chad = tags.find(sig("chad"));
  if (!chad) return std::unexpected(std::move(chad.error()));
  if (*chad) p.chad = decode_chad(**chad);

  // Colorant columns, each read on its own.
  std::array<std::optional<math::Xyz>, 3> columns;
  constexpr std::uint32_t kColumnSigs[3] = {sig("rXYZ"), sig("gXYZ"), sig("bXYZ")};
  for (std::size_t c = 0; c < 3; ++c) {
    auto column = read_tag(tags, kColumnSigs[c], xyz_of(kColumnSigs[c]));
    if (!column) return std::unexpected(std::move(column.error()));
    columns[c] = *column;
  }
  if (columns[0] && columns[1] && columns[2]) {
    math::Mat3 m{};
    for (std::size_t c = 0; c < 3; ++c) {
      for (std::size_t r = 0; r < 3; ++r) m[3 * r + c] = (*columns[c])[r];
    }
    p.colorants = m;
  }

  std::array<std::optional<curve::Curve>, 3> trc;
  constexpr std::uint32_t kTrcSigs[3] = {sig("rTRC"), sig("gTRC"), sig("bTRC")};
  for (std::size_t c = 0; c < 3; ++c) {
    auto curve = read_tag(tags, kTrcSigs[c], curve_of);
    if (!curve) return std::unexpected(std::move(curve.error()));
    trc[c] = std::move(*curve);
  }
  if (trc[0] && trc[1] && trc[2]) {
    p.rgb_trc = std::array<curve::Curve, 3>{std::move(*trc[0]), std::move(*trc[1]),
                                            std::move(*trc[2])};
  }

  auto gray = read_tag(tags, sig("kTRC"), curve_of);
  if (!gray) return std::unexpected(std::move(gray.error()));
  p.gray_trc = std::move(*gray);

  constexpr std::uint32_t kA2bSigs[3] = {sig("A2B0"), sig("A2B1"), sig("A2B2")};
  constexpr std::uint32_t kB2aSigs[3] = {sig("B2A0"), sig("B2A1"), sig("B2A2")};
  for (std::size_t k = 0; k < 3; ++k) {
    auto lut = read_tag(tags, kA2bSigs[k],
                        [](Bytes b) { return parse_lut(b, LutDirection::DeviceToPcs); });
    if (!lut) return std::unexpected(std::move(lut.error()));
    p.a2b[k] = std::move(*lut);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    auto lut = read_tag(tags, kB2aSigs[k],
                        [](Bytes b) { return parse_lut(b, LutDirection::PcsToDevice); });
    if (!lut) return std::unexpected(std::move(lut.error()));
    p.b2a[k] = std::move(*lut);
  }

  auto description = read_tag(tags, sig("desc"), text_of);
  if (!description) return std::unexpected(std::move(description.error()));
  if (*description) p.description = std::move(**description);
  auto copyright = read_tag(tags, sig("cprt"), text_of);
  if (!copyright) return std::unexpected(std::move(copyright.error()));
  if (*copyright) p.copyright = std::move(**copyright);

  // A device link's connection side is its output colour space.
  const std::uint32_t pcs_channels = p.profile_class.kind() == ProfileClass::DeviceLink
                                         ? ColorSpace::from_sig(pcs_sig).channels()
                                         : 3;
  if (auto checked = check_lut_channels(p, pcs_channels); !checked) {
    return std::unexpected(std::move(checked.error()));
  }

  p.bytes = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
  return p;
}

}  // namespace marblewick_cms::profile
