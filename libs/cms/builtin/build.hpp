#pragma once
// Inside the builtin module: the constants the built-in profiles are made of
// and the builders that turn them into profiles. Not for other modules.

#include <cstdint>
#include <span>
#include <string_view>

#include "libs/cms/builtin.hpp"
#include "libs/cms/curve.hpp"
#include "libs/cms/math.hpp"
#include "libs/cms/profile.hpp"

namespace marblewick_cms::builtin {

// Red, green and blue as CIE x, y.
struct Primaries {
  math::Chromaticity red;
  math::Chromaticity green;
  math::Chromaticity blue;
};

inline constexpr Primaries kBt709Primaries{{0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}};
inline constexpr Primaries kP3Primaries{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}};
inline constexpr Primaries kAdobePrimaries{{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}};
inline constexpr Primaries kRommPrimaries{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}};
inline constexpr Primaries kAp1Primaries{{0.713, 0.293}, {0.165, 0.83}, {0.128, 0.044}};
inline constexpr Primaries kBt2020Primaries{{0.708, 0.292}, {0.17, 0.797}, {0.131, 0.046}};

// x/y and (1 - x - y)/y of (0.3127, 0.3290) and of (0.32168, 0.33767).
inline constexpr math::Xyz kD65{0.9504559270516716, 1.0, 1.0890577507598784};
inline constexpr math::Xyz kAcesWhite{0.9526460745698463, 1.0, 1.0088251843515859};
// D50 at s15Fixed16 resolution: the media white of every profile made here
// and the target of every colorant row.
inline constexpr math::Xyz kD50Quantised{0.964202880859375, 1.0, 0.8249053955078125};

// The version written into every built-in's header fields, and the copyright.
inline constexpr std::uint8_t kVersionMajor = 4;
inline constexpr std::uint8_t kVersionMinor = 0x30;
inline constexpr std::string_view kCopyright =
    "Copyright (c) Zelvo Vurer. Built-in profile; free to use, copy and embed.";

inline constexpr std::string_view kCoatedCmykDescription =
    "Zelvo Vurer Coated CMYK (synthetic, 300% TAC, medium GCR)";

// ICC parametric type 3: (aX + b)^g from d up, cX below; e and f stored as 0.
Curve srgb_curve();
Curve bt709_curve();

// s15Fixed16 resolution: the nearest multiple of 1/65536, halves away from
// zero.
double quantise_s15(double v);

// Moves each row's residual against the quantised D50 onto the row's entry
// of largest magnitude (ties to the later column), so that a quantised
// colorant matrix maps RGB (1, 1, 1) exactly onto the quantised D50.
void balance_colorants(math::Mat3& m);

// A matrix/TRC display profile. Colorants are adapted to D50 (Bradford, with
// the adaptation stored as "chad") unless the white already is D50, quantised
// to s15Fixed16 and balanced so that RGB (1, 1, 1) lands exactly on the
// quantised D50. Dependent primaries are a programming error and panic.
profile::Profile rgb(std::string_view description, const Primaries& primaries,
                     const math::Xyz& white, Curve curve);

// A grey display profile with the curve as "kTRC".
profile::Profile gray(std::string_view description, Curve curve);

// The Lab identity colour space profile: identity "mAB "/"mBA " lookups.
profile::Profile lab_identity(std::string_view description);

// The coated CMYK from a stored ICC image, or from the synthesiser when the
// image does not parse; either way with the current description and its
// encoding attached.
profile::Profile coated_cmyk_from(std::span<const std::uint8_t> stored);

// The stored image of the coated CMYK that the engine carries: defined in
// the source file that the build writes (tools/coated_cmyk_image.cpp); the
// writing tool itself links tools/no_stored_coated_cmyk.cpp, an empty image,
// and so synthesises the built-in on first use.
std::span<const std::uint8_t> stored_coated_cmyk();

// The description of a built-in, as matched by `Builtin::from_id`.
std::string_view description(Builtin builtin);

// A built-in made from its constants, without the once-cell.
profile::Profile build(Builtin builtin);

}  // namespace marblewick_cms::builtin
