// The "mft2" wrapping of the synthesised tables and the profile assembly.

#include "libs/cms/synth/coated_profile.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace marblewick_cms::synth {
namespace {

// Two samples 0 and 1: the identity, in the form "mft2" stores it.
Stage identity_curves(std::uint32_t channels) {
  return Stage(Stage::Curves{std::vector<Curve>(channels, Curve::table({0.0f, 1.0f}))});
}

// A value at s15Fixed16 resolution, halves away from zero, as it will be read
// back from the file.
double s15_fixed16(double v) { return std::round(v * 65536.0) / 65536.0; }

}  // namespace

Lut lut16(Clut clut) {
  Lut lut;
  lut.inputs = clut.inputs();
  lut.outputs = clut.outputs();
  lut.kind = LutKind::Lut16;
  lut.stages.reserve(3);
  lut.stages.push_back(identity_curves(lut.inputs));
  lut.stages.push_back(Stage(Stage::Clut{std::move(clut)}));
  lut.stages.push_back(identity_curves(lut.outputs));
  return lut;
}

Profile cmyk_profile(const CmykSynthOptions& options) {
  const CmykModel model = CmykModel::coated(options.dot_gain);
  Lut device_to_lab = lut16(a2b_table(model, options));
  const GamutBoundary boundary = gamut_boundary(model, options);
  Lut colorimetric = lut16(b2a_table(model, options, nullptr));
  Lut perceptual = lut16(b2a_table(model, options, &boundary));

  Profile profile;
  profile.profile_class = ProfileClass::Output;
  profile.color_space = ColorSpace::Cmyk;
  profile.pcs = Pcs::Lab;
  profile.intent = Intent::Perceptual;
  profile.version = {4, 0x30};
  profile.description = options.description;
  profile.copyright = std::string(kCoatedCopyright);
  profile.white_point = {s15_fixed16(model.white[0]), s15_fixed16(model.white[1]),
                         s15_fixed16(model.white[2])};
  profile.a2b = {device_to_lab, device_to_lab, std::move(device_to_lab)};
  profile.b2a = {perceptual, std::move(colorimetric), std::move(perceptual)};
  return std::move(profile).with_encoded_bytes();
}

}  // namespace marblewick_cms::synth
