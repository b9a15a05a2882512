// Colour lookup tables. All interpolation in 32-bit floats.

#include "libs/cms/clut.hpp"

#include <cstdio>
#include <string>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"

namespace marblewick_cms::clut {
namespace {

constexpr std::size_t kMaxChannels = 15;

// Where one input value falls along its axis.
struct Cell {
  std::size_t offset = 0;  // index * stride
  float fraction = 0.0f;
  std::size_t step = 0;  // stride, or 0 for a constant axis
};

inline Cell locate(std::uint32_t g, std::size_t stride, float x) {
  if (g < 2) return {};
  const float v = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);  // NaN stays NaN
  const float t = v * static_cast<float>(g - 1);
  std::size_t i = t > 0.0f ? static_cast<std::size_t>(t) : 0;  // NaN gives 0
  if (i > g - 2) i = g - 2;
  return {i * stride, t - static_cast<float>(i), stride};
}

// Products saturate at the largest size (an impossible data length).
using marblewick_base::saturating_mul;

[[noreturn]] void panic_data_length(std::size_t actual, std::size_t expected) {
  const std::string message = "assertion `left == right` failed: CLUT data length\n  left: " +
                              std::to_string(actual) + "\n right: " + std::to_string(expected);
  MW_PANIC(message.c_str());
}

}  // namespace

Clut::Clut(std::vector<std::uint32_t> grid, std::uint32_t outputs, std::vector<float> data) {
  const std::size_t n = grid.size();
  if (outputs < 1 || outputs > kMaxChannels || n < 1 || n > kMaxChannels) {
    MW_PANIC("bad CLUT dimensions");
  }
  std::vector<std::size_t> strides(n);
  strides[n - 1] = outputs;
  for (std::size_t k = n - 1; k-- > 0;) {
    strides[k] = saturating_mul(strides[k + 1], grid[k + 1] > 1 ? grid[k + 1] : 1);
  }
  const std::size_t expected = saturating_mul(strides[0], grid[0] > 1 ? grid[0] : 1);
  if (data.size() != expected) panic_data_length(data.size(), expected);

  grid_ = std::move(grid);
  data_ = std::move(data);
  strides_ = std::move(strides);
  inputs_ = static_cast<std::uint32_t>(n);
  outputs_ = outputs;
}

Clut Clut::sample_with(std::vector<std::uint32_t> grid, SampleFn fn, void* context) {
  const std::size_t n = grid.size();
  if (n < 1 || n > kMaxChannels) MW_PANIC("bad CLUT dimensions");
  std::size_t total = 1;
  for (const std::uint32_t g : grid) total = saturating_mul(total, g);
  std::vector<float> data(total, 0.0f);
  std::array<float, 16> point{};
  for (std::size_t node = 0; node < total; ++node) {
    std::size_t rest = node;
    for (std::size_t k = n; k-- > 0;) {
      const std::uint32_t g = grid[k];
      const std::size_t index = rest % g;
      rest /= g;
      point[k] = g < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(g - 1);
    }
    data[node] = fn(context, std::span<const float>(point.data(), n));
  }
  return Clut(std::move(grid), 1, std::move(data));
}

void Clut::eval(std::span<const float> input, std::span<float> output) const {
  if (input.size() < inputs_) MW_PANIC("CLUT input shorter than the table's inputs");
  switch (inputs_) {
    case 1:
      eval1(output, input[0]);
      return;
    case 3: {
      const Cell a = locate(grid_[0], strides_[0], input[0]);
      const Cell b = locate(grid_[1], strides_[1], input[1]);
      const Cell c = locate(grid_[2], strides_[2], input[2]);
      tetra(a.offset + b.offset + c.offset, {a.step, b.step, c.step},
            {a.fraction, b.fraction, c.fraction}, output);
      return;
    }
    case 4:
      eval4(input, output);
      return;
    default:
      eval_multilinear(input, output);
      return;
  }
}

void Clut::eval1(std::span<float> output, float x) const {
  const std::size_t count = outputs_ < output.size() ? outputs_ : output.size();
  const std::uint32_t g = grid_[0];
  if (g < 2) {
    for (std::size_t o = 0; o < count; ++o) output[o] = data_[o];
    return;
  }
  const std::size_t stride = strides_[0];
  const Cell cell = locate(g, stride, x);
  const float* lo = data_.data() + cell.offset;
  const float* hi = lo + stride;
  for (std::size_t o = 0; o < count; ++o) output[o] = (hi[o] - lo[o]) * cell.fraction + lo[o];
}

void Clut::tetra(std::size_t base, const std::array<std::size_t, 3>& steps,
                 const std::array<float, 3>& fractions, std::span<float> output) const {
  const std::size_t count = outputs_ < output.size() ? outputs_ : output.size();
  detail::tetra_kernel(data_.data(), count, base, steps, fractions, output.data());
}

// Tetrahedral over inputs 1 to 3, linear along input 0 (the first device
// channel: cyan for a CMYK table). On a grid plane of input 0 it costs one
// tetrahedral evaluation.
void Clut::eval4(std::span<const float> input, std::span<float> output) const {
  if (output.size() < outputs_) MW_PANIC("CLUT output shorter than the table's outputs");
  const Cell c0 = locate(grid_[0], strides_[0], input[0]);
  const Cell c1 = locate(grid_[1], strides_[1], input[1]);
  const Cell c2 = locate(grid_[2], strides_[2], input[2]);
  const Cell c3 = locate(grid_[3], strides_[3], input[3]);
  const std::size_t base = c0.offset + c1.offset + c2.offset + c3.offset;
  const std::array<std::size_t, 3> steps{c1.step, c2.step, c3.step};
  const std::array<float, 3> fractions{c1.fraction, c2.fraction, c3.fraction};
  std::array<float, kMaxChannels> lo{};
  detail::tetra_kernel(data_.data(), outputs_, base, steps, fractions, lo.data());
  const float f0 = c0.fraction;
  if (f0 > 0.0f && c0.step != 0) {
    std::array<float, kMaxChannels> hi{};
    detail::tetra_kernel(data_.data(), outputs_, base + c0.step, steps, fractions, hi.data());
    for (std::size_t o = 0; o < outputs_; ++o) output[o] = (hi[o] - lo[o]) * f0 + lo[o];
  } else {
    for (std::size_t o = 0; o < outputs_; ++o) output[o] = lo[o];
  }
}

void Clut::eval_multilinear(std::span<const float> input, std::span<float> output) const {
  if (input.size() < inputs_) MW_PANIC("CLUT input shorter than the table's inputs");
  if (output.size() < outputs_) MW_PANIC("CLUT output shorter than the table's outputs");
  std::size_t base = 0;
  std::array<float, kMaxChannels> fractions{};
  std::array<std::size_t, kMaxChannels> steps{};
  std::size_t active = 0;  // inputs with 2 or more grid points, in input order
  for (std::size_t k = 0; k < inputs_; ++k) {
    const Cell cell = locate(grid_[k], strides_[k], input[k]);
    base += cell.offset;
    if (grid_[k] >= 2) {
      fractions[active] = cell.fraction;
      steps[active] = cell.step;
      ++active;
    }
  }
  for (std::size_t o = 0; o < outputs_; ++o) output[o] = 0.0f;
  if (active == 0) {
    for (std::size_t o = 0; o < outputs_; ++o) output[o] = data_[base + o];
    return;
  }
  const std::size_t corners = std::size_t{1} << active;
  for (std::size_t l = 0; l < corners; ++l) {
    float weight = 1.0f;
    std::size_t offset = base;
    for (std::size_t j = 0; j < active; ++j) {
      if ((l >> j) & 1) {
        weight *= fractions[j];
        offset += steps[j];
      } else {
        weight *= 1.0f - fractions[j];
      }
    }
    if (weight == 0.0f) continue;  // a NaN at a corner of weight 0 stays out
    const float* node = data_.data() + offset;
    for (std::size_t o = 0; o < outputs_; ++o) output[o] += node[o] * weight;
  }
}

}  // namespace marblewick_cms::clut
