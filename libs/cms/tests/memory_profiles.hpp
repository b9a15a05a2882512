#pragma once
// Profiles built in memory for the direction and linking tests: matrix/TRC
// RGB, grey, identity and lookup-table profiles whose tables are linear
// functions on 2-point grids (so every interpolation reproduces them).

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "libs/cms/clut.hpp"
#include "libs/cms/curve.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace memory_profiles {

using namespace marblewick_cms;
using profile::ColorSpace;
using profile::Lut;
using profile::LutKind;
using profile::Pcs;
using profile::Profile;
using profile::ProfileClass;

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// sRGB-like colorants (columns red, green, blue; rows X, Y, Z); row Y sums
// to 1.
inline constexpr math::Mat3 kColorants{0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606,
                                       0.0139, 0.0971, 0.7141};

inline Profile rgb_matrix(Curve trc = Curve::gamma(2.2)) {
  Profile p;
  p.profile_class = ProfileClass::Display;
  p.color_space = ColorSpace::Rgb;
  p.pcs = Pcs::Xyz;
  p.version = {4, 0x30};
  p.colorants = kColorants;
  p.rgb_trc = std::array<Curve, 3>{trc, trc, trc};
  return p;
}

inline Profile gray(Pcs pcs, Curve trc = Curve::gamma(2.2)) {
  Profile p;
  p.color_space = ColorSpace::Gray;
  p.pcs = pcs;
  p.version = {2, 0x10};
  p.gray_trc = std::move(trc);
  return p;
}

inline Profile identity_space(ColorSpace space, Pcs pcs) {
  Profile p;
  p.profile_class = ProfileClass::ColorSpace;
  p.color_space = space;
  p.pcs = pcs;
  p.version = {4, 0x30};
  return p;
}

// A table on a 2-point grid per input whose node values are `f` of the
// node's corner (0 or 1 per input), first input slowest.
inline clut::Clut linear_clut(
    std::uint32_t inputs, std::uint32_t outputs,
    const std::function<void(std::span<const float>, std::span<float>)>& f) {
  std::vector<float> data;
  std::vector<float> corner(inputs), values(outputs);
  for (std::uint32_t node = 0; node < (1u << inputs); ++node) {
    for (std::uint32_t d = 0; d < inputs; ++d) {
      corner[d] = static_cast<float>((node >> (inputs - 1 - d)) & 1u);
    }
    f(corner, values);
    data.insert(data.end(), values.begin(), values.end());
  }
  return clut::Clut(std::vector<std::uint32_t>(inputs, 2), outputs, std::move(data));
}

inline Lut clut_lut(clut::Clut table, LutKind kind = LutKind::LutAB) {
  const std::uint32_t in = table.inputs(), out = table.outputs();
  return Lut{{pipeline::Stage(pipeline::Stage::Clut{std::move(table)})}, in, out, kind};
}

// A lookup whose one stage is recognisable: curves of gamma `marker`.
inline Lut marked_lut(double marker, std::uint32_t inputs, std::uint32_t outputs,
                      LutKind kind = LutKind::LutAB) {
  return Lut{{pipeline::Stage(pipeline::Stage::Curves{
                 std::vector<Curve>(inputs, Curve::gamma(marker))})},
             inputs, outputs, kind};
}

// A CMYK output profile with Lab connection. A2B: encoded L = 1 - `ink` *
// (c + m + y + k), a and b neutral. B2A: device = (1 - e1) * `black`
// (whatever a and b are), so Lab black separates to `black`.
inline Profile cmyk_lut(std::array<float, 4> black, float ink = 0.2f,
                        std::uint8_t major_version = 2) {
  Profile p;
  p.profile_class = ProfileClass::Output;
  p.color_space = ColorSpace::Cmyk;
  p.pcs = Pcs::Lab;
  p.version = {major_version, 0};
  const auto a2b = linear_clut(4, 3, [ink](std::span<const float> in, std::span<float> out) {
    out[0] = 1.0f - ink * (in[0] + in[1] + in[2] + in[3]);
    out[1] = out[2] = 128.0f / 255.0f;
  });
  const auto b2a = linear_clut(3, 4, [black](std::span<const float> in, std::span<float> out) {
    for (int c = 0; c < 4; ++c) out[c] = (1.0f - in[0]) * black[c];
  });
  for (int k = 0; k < 3; ++k) {
    p.a2b[k] = clut_lut(a2b);
    p.b2a[k] = clut_lut(b2a);
  }
  return p;
}

// The kind of each stage, in order.
inline std::vector<pipeline::Stage::Kind> kinds(const std::vector<pipeline::Stage>& stages) {
  std::vector<pipeline::Stage::Kind> out;
  for (const pipeline::Stage& s : stages) out.push_back(s.kind());
  return out;
}

}  // namespace memory_profiles
