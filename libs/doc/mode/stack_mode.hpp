#pragma once
// How a smart object holding a stack of images combines them into one image.
// A smart object's content holds an optional mode; the photo-merge code does
// the combining. The names are stored in documents, so they never change.

#include <array>
#include <cstdint>
#include <string_view>

namespace marblewick_doc::mode {

enum class StackMode : std::uint8_t {
  Entropy,
  Kurtosis,
  Maximum,
  Mean,
  Median,
  Minimum,
  Range,
  Skewness,
  StandardDeviation,
  Summation,
  Variance,
};

// JSON names in value order (case-sensitive on reading).
constexpr std::array<std::string_view, 11> json_names(StackMode) {
  return {"Entropy",  "Kurtosis", "Maximum",           "Mean",      "Median",  "Minimum",
          "Range",    "Skewness", "StandardDeviation", "Summation", "Variance"};
}

}  // namespace marblewick_doc::mode
