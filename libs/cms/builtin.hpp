#pragma once
// The engine's own profiles (module `builtin`): twelve named built-ins (seven
// RGB working spaces, three grey profiles, a Lab identity profile and a
// coated CMYK profile), a linear grey profile, the default profile of each
// colour space, the lookup of profile ids, aliases and descriptions, and RGB
// profiles for CICP colour codes.
//
// Each built-in is built the first time it is asked for and then lives,
// unchanged, until the process ends; any thread may ask at any time. Every
// profile made here carries its own ICC encoding as its bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "libs/cms/profile.hpp"

namespace marblewick_cms::builtin {

// A built-in profile, numbered 0 to 11. `Builtin::Srgb` and the other values
// convert to Builtin; switch on a Builtin directly.
class Builtin {
 public:
  enum Value : std::uint8_t {
    Srgb = 0,
    DisplayP3 = 1,
    AdobeRgbCompat = 2,
    ProZovovCompat = 3,  // ROMM primaries, D50, gamma 1.8
    LinearSrgb = 4,
    AcesCg = 5,
    Rec2020 = 6,
    GrayGamma22 = 7,
    SGray = 8,
    DotGain20Compat = 9,  // the default grey
    LabD50 = 10,
    CoatedCmyk = 11,  // synthesised from the ink model
  };
  static constexpr std::size_t kCount = 12;

  constexpr Builtin(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  constexpr std::uint8_t number() const noexcept { return value_; }

  // The built-in named by `id`: first by key (ASCII letters lower-cased,
  // everything but ASCII letters and digits dropped: "display-p3", "Display
  // P3" and "DISPLAY_P3" are all "displayp3") in the alias table, then by the
  // text itself against each profile description and its legacy form
  // (MarbleWick in place of Zelvo Vurer), ignoring ASCII case. None when
  // nothing matches. Builds nothing.
  static std::optional<Builtin> from_id(std::string_view id);

  // The profile, built on the first call and shared read-only by every
  // thread for the rest of the process. Callers that must change it copy it.
  static const profile::Profile& profile(Builtin builtin);

 private:
  Value value_;
};

// "Linear Gray (Zelvo Vurer)": gamma 1.0 grey. Not a Builtin, so no id and
// no colour space default ever yields it. Built on the first call.
const profile::Profile& linear_gray();

// The default profile of a colour space: sRGB for RGB, Dot Gain 20% for
// grey, the coated CMYK for CMYK and the Lab identity for Lab; null for every
// other colour space.
const profile::Profile* default_for(profile::ColorSpace space);

// An RGB profile for CICP (ITU-T H.273) colour primaries and transfer
// characteristics; `linear` says the pixels are linear light whatever
// `transfer` says. Primaries 1 (BT.709), 9 (BT.2020) and 12 (P3 D65); transfer
// 1, 6, 14, 15 (BT.709 curve), 4 (gamma 2.2), 5 (gamma 2.8), 8 (linear) and
// 13 (sRGB curve). Combinations that match a built-in give a copy of it;
// others are built anew on every call. None when the codes are not supported.
std::optional<profile::Profile> cicp_rgb(std::uint16_t primaries, std::uint16_t transfer,
                                         bool linear);

}  // namespace marblewick_cms::builtin

namespace marblewick_cms {
using builtin::Builtin;
}  // namespace marblewick_cms
