// The builders of the built-in profiles: matrix/TRC RGB, grey and the Lab
// identity, each finished with its own ICC encoding.

#include <cmath>
#include <string>
#include <utility>

#include "libs/base/panic.hpp"
#include "libs/cms/builtin/build.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::builtin {
namespace {

using profile::ColorSpace;
using profile::Lut;
using profile::LutKind;
using profile::Pcs;
using profile::Profile;
using profile::ProfileClass;

// The header fields and texts every built-in shares.
Profile base(ProfileClass profile_class, ColorSpace space, Pcs pcs, std::string_view description) {
  Profile p;
  p.profile_class = profile_class;
  p.color_space = space;
  p.pcs = pcs;
  p.intent = 0;
  p.version = {kVersionMajor, kVersionMinor};
  p.description = std::string(description);
  p.copyright = std::string(kCopyright);
  p.white_point = kD50Quantised;
  return p;
}

// Whether a white is close enough to D50 to be taken as it (Y is not looked
// at).
bool is_d50(const math::Xyz& white) {
  return std::abs(white[0] - math::kD50[0]) < 0.001 && std::abs(white[2] - math::kD50[2]) < 0.001;
}

}  // namespace

Curve srgb_curve() {
  return Curve::parametric(
      3, {2.4, 0.9478672985781991, 0.05213270142180095, 0.07739938080495357, 0.04045, 0.0, 0.0});
}

Curve bt709_curve() {
  return Curve::parametric(3, {2.2222222222222223, 0.9099181073703367, 0.0900818926296633,
                               0.2222222222222222, 0.081, 0.0, 0.0});
}

double quantise_s15(double v) { return std::round(v * 65536.0) / 65536.0; }

void balance_colorants(math::Mat3& m) {
  for (int row = 0; row < 3; ++row) {
    double* r = &m[3 * row];
    const double residual = kD50Quantised[row] - (r[0] + r[1] + r[2]);
    int chosen = 0;
    if (std::abs(r[1]) >= std::abs(r[0])) chosen = 1;
    if (std::abs(r[2]) >= std::abs(r[chosen])) chosen = 2;
    r[chosen] = quantise_s15(r[chosen] + residual);
  }
}

Profile rgb(std::string_view description, const Primaries& primaries, const math::Xyz& white,
            Curve curve) {
  std::optional<math::Mat3> to_xyz =
      math::rgb_to_xyz_matrix(primaries.red, primaries.green, primaries.blue, white);
  if (!to_xyz) MW_PANIC("built-in primaries are independent");
  math::Mat3 m = *to_xyz;

  std::optional<math::Mat3> chad;
  if (is_d50(white)) {
    // Already D50: rescale each row onto the D50 component instead of
    // adapting, and store no adaptation.
    for (int row = 0; row < 3; ++row) {
      double* r = &m[3 * row];
      const double scale = math::kD50[row] / (r[0] + r[1] + r[2]);
      for (int col = 0; col < 3; ++col) r[col] *= scale;
    }
  } else {
    const math::Mat3 adapt = math::bradford(white, math::kD50);
    m = math::multiply(adapt, m);
    math::Mat3 stored = adapt;
    for (double& v : stored) v = quantise_s15(v);
    chad = stored;
  }
  for (double& v : m) v = quantise_s15(v);
  balance_colorants(m);

  Profile p = base(ProfileClass::Display, ColorSpace::Rgb, Pcs::Xyz, description);
  p.colorants = m;
  p.chad = chad;
  p.rgb_trc = std::array<Curve, 3>{curve, curve, std::move(curve)};
  return std::move(p).with_encoded_bytes();
}

Profile gray(std::string_view description, Curve curve) {
  Profile p = base(ProfileClass::Display, ColorSpace::Gray, Pcs::Xyz, description);
  p.gray_trc = std::move(curve);
  return std::move(p).with_encoded_bytes();
}

Profile lab_identity(std::string_view description) {
  Profile p = base(ProfileClass::ColorSpace, ColorSpace::Lab, Pcs::Lab, description);
  const Lut identity{
      {pipeline::Stage(
          pipeline::Stage::Curves{{Curve::identity(), Curve::identity(), Curve::identity()}})},
      3,
      3,
      LutKind::LutAB,
  };
  p.a2b[0] = identity;
  p.b2a[0] = identity;
  return std::move(p).with_encoded_bytes();
}

}  // namespace marblewick_cms::builtin
