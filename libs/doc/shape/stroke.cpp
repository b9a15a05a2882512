// Validation of shape strokes: the limits shared by the vector commands and
// the shape compiler, checked in a fixed order so that both report the same
// message for the same stroke.

#include "libs/doc/shape.hpp"

#include <cmath>

namespace marblewick_doc::vector {

namespace {

// Written as "not inside" so that NaN, which compares false with anything,
// breaks the rule; infinities lie outside every bound.
bool within(float value, float low, float high) { return value >= low && value <= high; }

bool dash_entries_valid(const std::vector<float>& dashes) {
  if (dashes.size() > ShapeStroke::max_dashes) return false;
  for (const float dash : dashes) {
    // -0 >= 0 holds, so negative zero passes.
    if (!within(dash, 0.0f, ShapeStroke::max_dash)) return false;
  }
  return true;
}

// Summed in 32-bit floats, first to last, from negative zero, so that every
// caller reaches the same verdict on a pattern near the minimum.
float dash_total(const std::vector<float>& dashes) {
  float sum = -0.0f;
  for (const float dash : dashes) sum += dash;
  return sum;
}

}  // namespace

std::expected<void, std::string_view> ShapeStroke::validate() const {
  if (!within(width, 0.0f, max_width)) {
    return std::unexpected("stroke width must be finite and between 0 and 1000000 px");
  }
  if (!within(opacity, 0.0f, 1.0f)) {
    return std::unexpected("stroke opacity must be between 0 and 100%");
  }
  if (!within(miter_limit, min_miter_limit, max_miter_limit)) {
    return std::unexpected("miter limit must be between 1 and 500");
  }
  if (!(std::fabs(dash_offset) <= max_dash_offset)) {
    return std::unexpected("dash offset must be finite and within ±1000000 widths");
  }
  if (!dash_entries_valid(dashes)) {
    return std::unexpected(
        "dash pattern must contain at most 32 finite lengths between 0 and 10000 widths");
  }
  if (!dashes.empty() && !(dash_total(dashes) >= min_dash_total)) {
    return std::unexpected("dash pattern total must be at least 0.01 widths");
  }
  return {};
}

}  // namespace marblewick_doc::vector
