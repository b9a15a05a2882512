// What each built-in is made of: primaries, white and tone curve of the RGB
// spaces, the grey curves, the Lab identity and the coated CMYK.

#include "libs/base/panic.hpp"
#include "libs/cms/builtin/build.hpp"

namespace marblewick_cms::builtin {

profile::Profile build(Builtin builtin) {
  const std::string_view desc = description(builtin);
  switch (builtin) {
    case Builtin::Srgb:
      return rgb(desc, kBt709Primaries, kD65, srgb_curve());
    case Builtin::DisplayP3:
      return rgb(desc, kP3Primaries, kD65, srgb_curve());
    case Builtin::AdobeRgbCompat:
      // 563/256, exact in s15Fixed16, rather than 2.2.
      return rgb(desc, kAdobePrimaries, kD65, Curve::gamma(2.19921875));
    case Builtin::ProZovovCompat:
      return rgb(desc, kRommPrimaries, math::kD50, Curve::gamma(1.8));
    case Builtin::LinearSrgb:
      return rgb(desc, kBt709Primaries, kD65, Curve::gamma(1.0));
    case Builtin::AcesCg:
      return rgb(desc, kAp1Primaries, kAcesWhite, Curve::gamma(1.0));
    case Builtin::Rec2020:
      return rgb(desc, kBt2020Primaries, kD65, bt709_curve());
    case Builtin::GrayGamma22:
      return gray(desc, Curve::gamma(2.2));
    case Builtin::SGray:
      return gray(desc, srgb_curve());
    case Builtin::DotGain20Compat:
      return gray(desc, Curve::gamma(1.732));
    case Builtin::LabD50:
      return lab_identity(desc);
    case Builtin::CoatedCmyk:
      return coated_cmyk_from(stored_coated_cmyk());
  }
  MW_PANIC("Builtin holds a number above 11; make it from a Builtin value");
}

}  // namespace marblewick_cms::builtin
