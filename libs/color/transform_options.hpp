#pragma once
// The options of every colour transform the colour library builds (internal
// to the library: included by its .cpp files only).

#include "libs/cms/lib.hpp"
#include "libs/cms/transform.hpp"

namespace marblewick_color::convert {

// Relative colorimetric with black-point compensation and full-pipeline
// float conversions, as every transform of the system is built.
inline constexpr marblewick_cms::TransformOptions kConversionOptions{
    .intent = marblewick_cms::Intent::RelativeColorimetric,
    .black_point_compensation = true,
    .exact_float = true,
};

}  // namespace marblewick_color::convert
