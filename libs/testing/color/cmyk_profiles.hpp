#pragma once
// Small CMYK profiles built in memory for the tests of CMYK spaces and of the
// surfaces that convert through them: a Lab connection with 2-point tables,
// so each converts nothing like the built-in coated CMYK (full black ink
// alone stays a light grey) and two different ink weights give two different
// profiles.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "libs/cms/builtin.hpp"
#include "libs/cms/clut.hpp"
#include "libs/cms/curve.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace cmyk_profiles {

using Bytes = std::vector<std::uint8_t>;

// A table on a 2-point grid per input, node values `f` of the node's corner.
inline marblewick_cms::clut::Clut corner_clut(
    std::uint32_t inputs, std::uint32_t outputs,
    const std::function<void(std::span<const float>, std::span<float>)>& f) {
  std::vector<float> data, corner(inputs), values(outputs);
  for (std::uint32_t node = 0; node < (1u << inputs); ++node) {
    for (std::uint32_t d = 0; d < inputs; ++d) {
      corner[d] = static_cast<float>((node >> (inputs - 1 - d)) & 1u);
    }
    f(corner, values);
    data.insert(data.end(), values.begin(), values.end());
  }
  return marblewick_cms::clut::Clut(std::vector<std::uint32_t>(inputs, 2), outputs,
                                    std::move(data));
}

// Identity curves around the table: the shape the ICC writer can store.
inline marblewick_cms::profile::Lut lut_of(marblewick_cms::clut::Clut table) {
  using marblewick_cms::Curve;
  using marblewick_cms::pipeline::Stage;
  const std::uint32_t in = table.inputs(), out = table.outputs();
  return {{Stage(Stage::Curves{std::vector<Curve>(in, Curve::identity())}),
           Stage(Stage::Clut{std::move(table)}),
           Stage(Stage::Curves{std::vector<Curve>(out, Curve::identity())})},
          in,
          out,
          marblewick_cms::profile::LutKind::LutAB};
}

// Encoded L = 1 - `ink` * (c + m + y + k), neutral a and b; back: every ink
// (1 - L) / (4 * ink), so greys separate evenly.
inline Bytes cmyk_profile_bytes(float ink) {
  using namespace marblewick_cms::profile;
  Profile p;
  p.profile_class = ProfileClass::Output;
  p.color_space = ColorSpace::Cmyk;
  p.pcs = Pcs::Lab;
  p.version = {2, 0x10};
  p.description = "Test CMYK";
  const auto a2b = corner_clut(4, 3, [ink](std::span<const float> in, std::span<float> out) {
    out[0] = 1.0f - ink * (in[0] + in[1] + in[2] + in[3]);
    out[1] = out[2] = 128.0f / 255.0f;
  });
  const auto b2a = corner_clut(3, 4, [ink](std::span<const float> in, std::span<float> out) {
    for (int c = 0; c < 4; ++c) out[c] = (1.0f - in[0]) / (4.0f * ink);
  });
  for (int k = 0; k < 3; ++k) {
    p.a2b[k] = lut_of(a2b);
    p.b2a[k] = lut_of(b2a);
  }
  return *std::move(p).with_encoded_bytes().bytes;
}

inline Bytes builtin_bytes(marblewick_cms::Builtin builtin) {
  return *marblewick_cms::Builtin::profile(builtin).to_bytes();
}

// A fresh buffer of its own: the space cache keys on the buffer, not content.
inline std::shared_ptr<const Bytes> share(Bytes bytes) {
  return std::make_shared<const Bytes>(std::move(bytes));
}

}  // namespace cmyk_profiles
