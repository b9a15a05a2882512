#pragma once
// Colour lookup tables (module `clut`): a regular grid over 1 to
// 15 inputs in 0 ... 1 with 1 to 15 output values at every node, evaluated by
// tetrahedral (3 inputs), tetrahedral plus linear (4 inputs), linear (1 input)
// or multilinear (any other count) interpolation, all in 32-bit floats.
//
// Immutable after construction; any number of threads may evaluate one table
// at once. Evaluation allocates nothing and never reads outside `data`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace marblewick_cms::clut {

namespace detail {
// Tetrahedral interpolation of one cube, writing `count` outputs. The
// comparisons and their order decide the tie-breaks (the table of cases).
inline void tetra_kernel(const float* data, std::size_t count, std::size_t base,
                         const std::array<std::size_t, 3>& steps,
                         const std::array<float, 3>& fractions, float* out) {
  const float fx = fractions[0], fy = fractions[1], fz = fractions[2];
  const std::size_t s0 = steps[0], s1 = steps[1], s2 = steps[2];
  std::size_t c1, c2;
  float w1, w2, w3;
  if (fx >= fy) {
    if (fy >= fz) {
      c1 = base + s0, c2 = base + s0 + s1, w1 = fx, w2 = fy, w3 = fz;
    } else if (fx >= fz) {
      c1 = base + s0, c2 = base + s0 + s2, w1 = fx, w2 = fz, w3 = fy;
    } else {
      c1 = base + s2, c2 = base + s0 + s2, w1 = fz, w2 = fx, w3 = fy;
    }
  } else if (fx >= fz) {
    c1 = base + s1, c2 = base + s0 + s1, w1 = fy, w2 = fx, w3 = fz;
  } else if (fy >= fz) {
    c1 = base + s1, c2 = base + s1 + s2, w1 = fy, w2 = fz, w3 = fx;
  } else {
    c1 = base + s2, c2 = base + s1 + s2, w1 = fz, w2 = fy, w3 = fx;
  }
  const float* p0 = data + base;
  const float* p1 = data + c1;
  const float* p2 = data + c2;
  const float* p3 = data + base + s0 + s1 + s2;
  for (std::size_t o = 0; o < count; ++o) {
    const float c000 = p0[o], v1 = p1[o], v2 = p2[o], c111 = p3[o];
    float r = (v1 - c000) * w1 + c000;
    r = r + (v2 - v1) * w2;
    r = r + (c111 - v2) * w3;
    out[o] = r;
  }
}
}  // namespace detail

class Clut {
 public:
  // `Clut::new`: takes the grid points per input, the output
  // count and the node values (first input slowest, outputs of a node
  // adjacent) and computes the strides. Stops the process with "bad CLUT
  // dimensions" unless inputs (grid.size()) and outputs are 1 to 15, and with
  // the "CLUT data length" assertion when data.size() is not
  // strides[0] * max(grid[0], 1). A grid size of 0 counts as 1.
  Clut(std::vector<std::uint32_t> grid, std::uint32_t outputs, std::vector<float> data);

  // Builds a one-output table by evaluating `function` (called with a
  // std::span<const float> of grid.size() values, returning a float) at every
  // node in node order, the last input varying fastest, on the calling thread.
  // Input k of node index i_k is i_k / (grid[k] - 1) in 32-bit floats, or 0
  // where grid[k] < 2.
  template <class F>
  static Clut sample(std::vector<std::uint32_t> grid, F&& function);

  const std::vector<std::uint32_t>& grid() const { return grid_; }
  const std::vector<float>& data() const { return data_; }
  // Distance in `data` between neighbouring nodes along each input.
  const std::vector<std::size_t>& strides() const { return strides_; }
  std::uint32_t inputs() const { return inputs_; }
  std::uint32_t outputs() const { return outputs_; }

  // Evaluates at the first `inputs` values of `input`, writing the first
  // `outputs` values of `output` (min(outputs, output.size()) on the one- and
  // three-input paths). An input shorter than `inputs`, or on the four-input
  // and multilinear paths an output shorter than `outputs`, stops the process.
  void eval(std::span<const float> input, std::span<float> output) const;

  // The one-input case: linear interpolation along input 0.
  void eval1(std::span<float> output, float x) const;

  // Tetrahedral interpolation in the cube whose lowest node is at `base` in
  // `data`, with the steps in `data` along its three edges and the fractional
  // positions inside it; writes min(outputs, output.size()) values.
  void tetra(std::size_t base, const std::array<std::size_t, 3>& steps,
             const std::array<float, 3>& fractions, std::span<float> output) const;

  // The same for callers outside the module (bulk conversion), writing
  // min(outputs, 15) values into a fixed array. The caller guarantees that the
  // cube lies inside `data` (as cells of the transform's cell tables do).
  void tetra_pub(std::size_t base, const std::array<std::size_t, 3>& steps,
                 const std::array<float, 3>& fractions, std::array<float, 15>& output) const {
    detail::tetra_kernel(data_.data(), outputs_ < 15 ? outputs_ : 15, base, steps, fractions,
                         output.data());
  }

  // Multilinear interpolation over every input with 2 or more grid points.
  // `output` must hold at least `outputs` values.
  void eval_multilinear(std::span<const float> input, std::span<float> output) const;

  bool operator==(const Clut&) const = default;

 private:
  // Samples a one-output table through a plain callback (keeps <functional>
  // out of this header).
  using SampleFn = float (*)(void* context, std::span<const float> point);
  static Clut sample_with(std::vector<std::uint32_t> grid, SampleFn fn, void* context);

  void eval4(std::span<const float> input, std::span<float> output) const;

  std::vector<std::uint32_t> grid_;
  std::vector<float> data_;
  std::vector<std::size_t> strides_;
  std::uint32_t inputs_ = 0;
  std::uint32_t outputs_ = 0;
};

template <class F>
Clut Clut::sample(std::vector<std::uint32_t> grid, F&& function) {
  void* context = const_cast<void*>(static_cast<const void*>(&function));
  return sample_with(
      std::move(grid),
      [](void* c, std::span<const float> point) -> float {
        return static_cast<float>((*static_cast<std::remove_reference_t<F>*>(c))(point));
      },
      context);
}

}  // namespace marblewick_cms::clut

namespace marblewick_cms {
using clut::Clut;
}  // namespace marblewick_cms
