// RGB profiles for CICP colour codes (ITU-T H.273 colour primaries and
// transfer characteristics).

#include <fmt/format.h>

#include "libs/cms/builtin/build.hpp"

namespace marblewick_cms::builtin {
namespace {

constexpr std::uint16_t kLinearTransfer = 8;

struct CicpPrimaries {
  std::string_view name;  // as it appears in descriptions
  const Primaries* primaries;
};

std::optional<CicpPrimaries> cicp_primaries(std::uint16_t code) {
  switch (code) {
    case 1:
      return CicpPrimaries{"BT.709", &kBt709Primaries};
    case 9:
      return CicpPrimaries{"Rec. ITU-R BT.2020", &kBt2020Primaries};
    case 12:
      return CicpPrimaries{"Display P3", &kP3Primaries};
    default:
      return std::nullopt;
  }
}

// The built-in that a combination names outright, if any.
std::optional<Builtin> shortcut(std::uint16_t primaries, std::uint16_t transfer) {
  switch (primaries) {
    case 1:
      if (transfer == kLinearTransfer) return Builtin::LinearSrgb;
      if (transfer == 13) return Builtin::Srgb;
      return std::nullopt;
    case 9:
      if (transfer == 1 || transfer == 6 || transfer == 14 || transfer == 15) {
        return Builtin::Rec2020;
      }
      return std::nullopt;
    case 12:
      if (transfer == 13) return Builtin::DisplayP3;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

struct CicpCurve {
  std::string_view name;  // as it appears in descriptions
  Curve curve;
};

std::optional<CicpCurve> cicp_curve(std::uint16_t transfer) {
  switch (transfer) {
    case 1:
    case 6:
    case 14:
    case 15:
      return CicpCurve{"BT.709 curve", bt709_curve()};
    case 4:
      return CicpCurve{"gamma 2.2", Curve::gamma(2.2)};
    case 5:
      return CicpCurve{"gamma 2.8", Curve::gamma(2.8)};
    case kLinearTransfer:
      return CicpCurve{"linear", Curve::gamma(1.0)};
    case 13:
      return CicpCurve{"sRGB curve", srgb_curve()};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<profile::Profile> cicp_rgb(std::uint16_t primaries, std::uint16_t transfer,
                                         bool linear) {
  const std::uint16_t t = linear ? kLinearTransfer : transfer;
  const std::optional<CicpPrimaries> prim = cicp_primaries(primaries);
  if (!prim) return std::nullopt;
  if (const std::optional<Builtin> b = shortcut(primaries, t)) return Builtin::profile(*b);
  std::optional<CicpCurve> curve = cicp_curve(t);
  if (!curve) return std::nullopt;
  return rgb(fmt::format("{} {} (Zelvo Vurer)", prim->name, curve->name), *prim->primaries, kD65,
             std::move(curve->curve));
}

}  // namespace marblewick_cms::builtin
