// Vector masks as mask values.

#include "libs/vector/vector_mask.hpp"

#include "libs/vector/coverage.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_vector {

namespace {

bool has_knot(const marblewick_doc::vector::Path& path) {
  return std::any_of(path.subpaths.begin(), path.subpaths.end(),
                     [](const auto& subpath) { return !subpath.knots.empty(); });
}

}  // namespace

CompiledVectorMask CompiledVectorMask::new_(const VectorMask& mask) {
  CompiledVectorMask compiled{.coverage = Constant{1.0f}};
  if (!mask.enabled) return compiled;
  if (has_knot(mask.path)) {
    compiled.coverage = fill_rasterizer(mask.path, FILL_TOLERANCE);
  } else {
    // An empty mask reveals everything; inverted, it hides everything.
    compiled.coverage = Constant{mask.path.inverted ? 0.0f : 1.0f};
  }
  // A NaN density is not below 1.
  compiled.apply_density = mask.density < 1.0f;
  compiled.density = std::max(mask.density, 0.0f);
  return compiled;
}

namespace {

void finish(const CompiledVectorMask& mask, std::vector<float>& values) {
  if (!mask.apply_density) return;
  for (float& c : values) c = apply_density(c, mask.density);
}

}  // namespace

std::vector<float> CompiledVectorMask::render(const Rect& rect) const {
  std::vector<float> values;
  if (const auto* constant = std::get_if<Constant>(&coverage)) {
    values.assign(rect.area(), constant->value);
  } else {
    values = std::get<raster::Rasterizer>(coverage).render(rect);
  }
  finish(*this, values);
  return values;
}

std::vector<float> CompiledVectorMask::render_sequential(const Rect& rect) const {
  std::vector<float> values;
  if (const auto* constant = std::get_if<Constant>(&coverage)) {
    values.assign(rect.area(), constant->value);
  } else {
    values.assign(rect.area(), 0.0f);
    std::get<raster::Rasterizer>(coverage).render_into(rect, values);
  }
  finish(*this, values);
  return values;
}

std::vector<float> vector_mask_values(const VectorMask& mask, const Rect& rect) {
  return CompiledVectorMask::new_(mask).render(rect);
}

}  // namespace marblewick_vector
