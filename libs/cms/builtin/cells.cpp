// The once-cells of the built-ins: one function-local static per profile,
// built by the first caller while concurrent callers wait, retried on the
// next call if building threw, and never freed.

#include "libs/base/panic.hpp"
#include "libs/cms/builtin/build.hpp"

namespace marblewick_cms::builtin {
namespace {

template <Builtin::Value kBuiltin>
const profile::Profile& cell() {
  static const profile::Profile built = build(kBuiltin);
  return built;
}

}  // namespace

const profile::Profile& Builtin::profile(Builtin builtin) {
  switch (builtin) {
    case Srgb:
      return cell<Srgb>();
    case DisplayP3:
      return cell<DisplayP3>();
    case AdobeRgbCompat:
      return cell<AdobeRgbCompat>();
    case ProZovovCompat:
      return cell<ProZovovCompat>();
    case LinearSrgb:
      return cell<LinearSrgb>();
    case AcesCg:
      return cell<AcesCg>();
    case Rec2020:
      return cell<Rec2020>();
    case GrayGamma22:
      return cell<GrayGamma22>();
    case SGray:
      return cell<SGray>();
    case DotGain20Compat:
      return cell<DotGain20Compat>();
    case LabD50:
      return cell<LabD50>();
    case CoatedCmyk:
      return cell<CoatedCmyk>();
  }
  MW_PANIC("Builtin holds a number above 11; make it from a Builtin value");
}

const profile::Profile& linear_gray() {
  static const profile::Profile built = gray("Linear Gray (Zelvo Vurer)", Curve::gamma(1.0));
  return built;
}

const profile::Profile* default_for(profile::ColorSpace space) {
  switch (space.kind()) {
    case profile::ColorSpace::Rgb:
      return &Builtin::profile(Builtin::Srgb);
    case profile::ColorSpace::Gray:
      return &Builtin::profile(Builtin::DotGain20Compat);
    case profile::ColorSpace::Cmyk:
      return &Builtin::profile(Builtin::CoatedCmyk);
    case profile::ColorSpace::Lab:
      return &Builtin::profile(Builtin::LabD50);
    default:
      return nullptr;
  }
}

}  // namespace marblewick_cms::builtin
