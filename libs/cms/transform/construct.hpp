#pragma once
// Pieces of transform construction shared inside the transform module (the
// proofing transform builds through Transform::from_pipeline as well).

#include <optional>
#include <span>
#include <vector>

#include "libs/cms/curve.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/transform.hpp"

namespace marblewick_cms::transform {

// Baked table grid points per input, for 1 to 4 inputs.
inline constexpr std::uint32_t kBakeGrid[5] = {0, 4096, 33, 33, 17};

// The matrix/shaper form of `curves` (may be empty) followed by `matrix`
// (may be null): the curves sampled for 8-bit input and at k / 4096, the
// matrix converted to f32.
Core::MatrixShaper shaper(std::span<const curve::Curve> curves,
                          const pipeline::Stage::Matrix* matrix);

// The device value of white: Lab (1, 128/255, 128/255), the neutral code of
// the version 4 encoding Lab device values use; Rgb ones; Gray 1; Cmyk and
// Cmy zeros; none for other spaces.
std::optional<std::vector<float>> device_white(profile::ColorSpace space);

// The channel count after `stages`, starting from `inputs`: matrices set it
// to their rows, tables to their outputs, other stages keep it.
std::uint32_t walk_outputs(std::span<const pipeline::Stage> stages, std::uint32_t inputs);

}  // namespace marblewick_cms::transform
