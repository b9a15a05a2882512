// Profile::parse on arbitrary bytes: it must return a profile or an error,
// never crash, and whatever it returns must evaluate without reading outside
// its tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace {

using marblewick_cms::Lut;
using marblewick_cms::Pipeline;
using marblewick_cms::Profile;

void evaluate(const Lut& lut) {
  const Pipeline pipeline{lut.stages, lut.inputs, lut.outputs};
  std::array<float, 16> in{};
  std::array<float, 16> out{};
  for (const float v : {0.0f, 0.37f, 1.0f, -0.5f, 2.0f}) {
    in.fill(v);
    pipeline.eval(in, out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto profile = Profile::parse(std::span<const std::uint8_t>(data, size));
  if (!profile) {
    (void)profile.error().message();
    return 0;
  }
  for (const auto& lut : profile->a2b)
    if (lut) evaluate(*lut);
  for (const auto& lut : profile->b2a)
    if (lut) evaluate(*lut);
  if (profile->rgb_trc) {
    for (const auto& curve : *profile->rgb_trc) (void)curve.eval64(0.5);
  }
  if (profile->gray_trc) (void)profile->gray_trc->eval64(0.5);
  return 0;
}
