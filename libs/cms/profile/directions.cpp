// The two directions of a profile as stage lists, the destination test and
// the grey-as-RGB view. Lookup tags win over matrix/TRC and grey tags; the
// lookups' table encodings are turned into real XYZ or Lab at the connection
// side so that the linker only ever sees real values, and a legacy-encoded
// Lab device side into the engine's device Lab.

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "libs/cms/profile.hpp"

namespace marblewick_cms::profile {
namespace {

using pipeline::Stage;

// Absolute colorimetric shares the relative tags.
std::size_t lookup_index(Intent intent) {
  return intent == Intent::AbsoluteColorimetric ? 1 : intent.number();
}

const Lut* pick_lookup(const std::array<std::optional<Lut>, 3>& lookups, Intent intent) {
  if (const auto& lut = lookups[lookup_index(intent)]) return &*lut;
  if (const auto& lut = lookups[0]) return &*lut;
  return nullptr;
}

Stage matrix(std::vector<double> coefficients, std::uint32_t rows, std::uint32_t cols) {
  return Stage(Stage::Matrix{std::move(coefficients), std::vector<double>(rows, 0.0), rows, cols});
}

// Device Lab is the version 4 encoding everywhere in the engine, but a Lab
// device side of an "mft2" lookup holds the legacy 16-bit encoding, which
// is the version 4 value scaled by 65280 / 65535 in every channel.
bool device_lab_is_legacy(const Profile& p, const Lut& lut) {
  return p.color_space.kind() == ColorSpace::Lab && lut.kind == LutKind::Lut16;
}

Stage scale3(double factor) {
  return Stage::matrix3({factor, 0.0, 0.0, 0.0, factor, 0.0, 0.0, 0.0, factor});
}

constexpr double kLabV4ToLegacy = 65280.0 / 65535.0;
constexpr double kLabLegacyToV4 = 65535.0 / 65280.0;

std::vector<Curve> rgb_curves(const std::array<Curve, 3>& trc) { return {trc[0], trc[1], trc[2]}; }

// The adjugate over the determinant; none when the matrix is singular.
std::optional<math::Mat3> invert(const math::Mat3& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  return math::Mat3{
      (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
      (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
      (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
      (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
      (m[0] * m[4] - m[1] * m[3]) / det,
  };
}

}  // namespace

std::expected<Profile::Direction, CmsError> Profile::device_to_pcs(Intent intent) const {
  if (const Lut* lut = pick_lookup(a2b, intent)) {
    Direction out{{}, pcs};
    out.stages.reserve(lut->stages.size() + 2);
    if (device_lab_is_legacy(*this, *lut)) out.stages.push_back(scale3(kLabV4ToLegacy));
    out.stages.insert(out.stages.end(), lut->stages.begin(), lut->stages.end());
    if (pcs == Pcs::Lab) {
      // "mft2" tables hold the legacy 16-bit Lab encoding.
      out.stages.push_back(lut->kind == LutKind::Lut16 ? Stage(Stage::DecodeLabV2{})
                                                       : Stage(Stage::DecodeLabV4{}));
    } else {
      out.stages.push_back(Stage(Stage::DecodeXyz{}));
    }
    return out;
  }
  switch (color_space.kind()) {
    case ColorSpace::Xyz:
      return Direction{{Stage(Stage::DecodeXyz{})}, Pcs::Xyz};
    case ColorSpace::Lab:
      return Direction{{Stage(Stage::DecodeLabV4{})}, Pcs::Lab};
    case ColorSpace::Rgb: {
      if (!colorants || !rgb_trc) {
        return std::unexpected(
            CmsError::unsupported("RGB profile without matrix/TRC or AToB tags"));
      }
      const math::Mat3& m = *colorants;
      // Matrix/TRC profiles connect in XYZ whatever their header says.
      return Direction{{Stage(Stage::Curves{rgb_curves(*rgb_trc)}),
                        matrix(std::vector<double>(m.begin(), m.end()), 3, 3)},
                       Pcs::Xyz};
    }
    case ColorSpace::Gray: {
      if (!gray_trc) {
        return std::unexpected(CmsError::unsupported("gray profile without kTRC"));
      }
      // Grey g becomes L = 100 g, or the D50 white scaled by g.
      std::vector<double> column = pcs == Pcs::Lab ? std::vector<double>{100.0, 0.0, 0.0}
                                                   : std::vector<double>{0.9642, 1.0, 0.8249};
      return Direction{{Stage(Stage::Curves{{*gray_trc}}), matrix(std::move(column), 3, 1)}, pcs};
    }
    default:
      return std::unexpected(CmsError::unsupported(
          fmt::format("{} profile without AToB tags", color_space.to_string())));
  }
}

std::expected<Profile::Direction, CmsError> Profile::pcs_to_device(Intent intent) const {
  if (const Lut* lut = pick_lookup(b2a, intent)) {
    Direction out{{}, pcs};
    out.stages.reserve(lut->stages.size() + 2);
    if (pcs == Pcs::Lab) {
      out.stages.push_back(lut->kind == LutKind::Lut16 ? Stage(Stage::EncodeLabV2{})
                                                       : Stage(Stage::EncodeLabV4{}));
    } else {
      out.stages.push_back(Stage(Stage::EncodeXyz{}));
    }
    out.stages.insert(out.stages.end(), lut->stages.begin(), lut->stages.end());
    if (device_lab_is_legacy(*this, *lut)) out.stages.push_back(scale3(kLabLegacyToV4));
    return out;
  }
  switch (color_space.kind()) {
    case ColorSpace::Xyz:
      return Direction{{Stage(Stage::EncodeXyz{})}, Pcs::Xyz};
    case ColorSpace::Lab:
      return Direction{{Stage(Stage::EncodeLabV4{})}, Pcs::Lab};
    case ColorSpace::Rgb: {
      if (!colorants || !rgb_trc) {
        return std::unexpected(
            CmsError::unsupported("RGB profile without matrix/TRC or BToA tags"));
      }
      const auto inverse = invert(*colorants);
      if (!inverse) return std::unexpected(CmsError::invalid("singular colorant matrix"));
      return Direction{
          {Stage::matrix3(*inverse), Stage(Stage::InverseCurves{rgb_curves(*rgb_trc)})},
          Pcs::Xyz};
    }
    case ColorSpace::Gray: {
      if (!gray_trc) {
        return std::unexpected(CmsError::unsupported("gray profile without kTRC"));
      }
      // L / 100, or Y.
      std::vector<double> row = pcs == Pcs::Lab ? std::vector<double>{0.01, 0.0, 0.0}
                                                : std::vector<double>{0.0, 1.0, 0.0};
      return Direction{{matrix(std::move(row), 1, 3), Stage(Stage::InverseCurves{{*gray_trc}})},
                       pcs};
    }
    default:
      return std::unexpected(CmsError::unsupported(
          fmt::format("{} profile without BToA tags", color_space.to_string())));
  }
}

bool Profile::can_be_destination() const {
  for (const Intent intent :
       {Intent::Perceptual, Intent::RelativeColorimetric, Intent::Saturation}) {
    if (!pcs_to_device(intent)) return false;
  }
  return true;
}

std::optional<Profile> Profile::gray_as_rgb() const {
  if (!gray_trc || pcs == Pcs::Lab) return std::nullopt;
  Profile rgb = *this;
  rgb.color_space = ColorSpace::Rgb;
  rgb.description = fmt::format("{} (as RGB)", description);
  // Each channel carries a third of the D50 white, so R = G = B = v sums to
  // the white times the grey curve at v.
  const double x = 0.9642 / 3.0, y = 1.0 / 3.0, z = 0.8249 / 3.0;
  rgb.colorants = math::Mat3{x, x, x, y, y, y, z, z, z};
  rgb.rgb_trc = std::array<Curve, 3>{*gray_trc, *gray_trc, *gray_trc};
  rgb.gray_trc.reset();
  for (auto& lut : rgb.a2b) lut.reset();
  for (auto& lut : rgb.b2a) lut.reset();
  rgb.bytes.reset();
  rgb.hash.reset();
  return rgb;
}

}  // namespace marblewick_cms::profile
