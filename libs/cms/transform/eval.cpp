// The checked per-colour entry points; the steps themselves are inline in
// transform/eval.hpp so that the bulk conversions expand them too.

#include "libs/cms/transform/eval.hpp"

#include "libs/base/panic.hpp"

namespace marblewick_cms::transform {

void Transform::eval_fast(std::span<const float> input, std::span<float> output) const {
  if (in_channels > kMaxChannels || out_channels > kMaxChannels) {
    MW_PANIC("transform with more than 16 input or output channels");
  }
  if (input.size() < in_channels) MW_PANIC("eval_fast input shorter than the transform's inputs");
  if (output.size() < out_channels) {
    MW_PANIC("eval_fast output shorter than the transform's outputs");
  }
  eval_fast_into(*this, input.data(), output.data());
}

void Transform::finish(const std::array<float, kMaxChannels>& values,
                       std::span<float> output) const {
  if (out_channels > kMaxChannels) MW_PANIC("transform with more than 16 output channels");
  if (output.size() < out_channels) MW_PANIC("finish output shorter than the transform's outputs");
  finish_into(*this, values, output.data());
}

}  // namespace marblewick_cms::transform
