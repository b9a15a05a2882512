// Header enumerations: device classes and data colour spaces by signature.

#include <array>
#include <string>

#include "libs/cms/profile.hpp"
#include "libs/cms/profile/decode.hpp"

namespace marblewick_cms::profile {
namespace {

constexpr std::array<std::uint32_t, 7> kClassSigs{
    sig("scnr"), sig("mntr"), sig("prtr"), sig("link"), sig("spac"), sig("abst"), sig("nmcl"),
};

struct SpaceEntry {
  std::uint32_t signature;
  const char* name;
  std::uint32_t channels;
};
// Indexed by ColorSpace::Kind, up to Cmy.
constexpr std::array<SpaceEntry, 11> kSpaces{{
    {sig("XYZ "), "Xyz", 3},
    {sig("Lab "), "Lab", 3},
    {sig("Luv "), "Luv", 3},
    {sig("YCbr"), "YCbCr", 3},
    {sig("Yxy "), "Yxy", 3},
    {sig("RGB "), "Rgb", 3},
    {sig("GRAY"), "Gray", 1},
    {sig("HSV "), "Hsv", 3},
    {sig("HLS "), "Hls", 3},
    {sig("CMYK"), "Cmyk", 4},
    {sig("CMY "), "Cmy", 3},
}};

}  // namespace

ProfileClass ProfileClass::from_sig(std::uint32_t signature) noexcept {
  for (std::size_t i = 0; i < kClassSigs.size(); ++i) {
    if (kClassSigs[i] == signature) return ProfileClass(static_cast<Kind>(i));
  }
  return unknown(signature);
}

std::uint32_t ProfileClass::signature() const noexcept {
  return kind_ == Unknown ? signature_ : kClassSigs[kind_];
}

ColorSpace ColorSpace::from_sig(std::uint32_t signature) noexcept {
  for (std::size_t i = 0; i < kSpaces.size(); ++i) {
    if (kSpaces[i].signature == signature) return ColorSpace(static_cast<Kind>(i));
  }
  // "nCLR": n is one digit 2-9 or one capital A-F.
  if ((signature & 0x00FF'FFFFu) == (sig("xCLR") & 0x00FF'FFFFu)) {
    const auto first = static_cast<char>(signature >> 24);
    if (first >= '2' && first <= '9') return color(static_cast<std::uint8_t>(first - '0'));
    if (first >= 'A' && first <= 'F') return color(static_cast<std::uint8_t>(first - 'A' + 10));
  }
  return unknown(signature);
}

std::uint32_t ColorSpace::signature() const noexcept {
  switch (kind_) {
    case Color: {
      const std::uint32_t n = payload_;
      const std::uint32_t digit = n < 10 ? '0' + n : 'A' + (n - 10);
      return (digit << 24) | (sig("xCLR") & 0x00FF'FFFFu);
    }
    case Unknown:
      return payload_;
    default:
      return kSpaces[kind_].signature;
  }
}

std::uint32_t ColorSpace::channels() const noexcept {
  switch (kind_) {
    case Color:
      return payload_;
    case Unknown:
      return 0;
    default:
      return kSpaces[kind_].channels;
  }
}

std::string ColorSpace::to_string() const {
  switch (kind_) {
    case Color:
      return "Color(" + std::to_string(payload_) + ")";
    case Unknown:
      return "Unknown(" + std::to_string(payload_) + ")";
    default:
      return kSpaces[kind_].name;
  }
}

}  // namespace marblewick_cms::profile
