// Building a transform from two profiles: link their stages, build from the
// linked pipeline, then pin the destination white on the source white's
// table node so that paper white stays exactly paper white after baking.
// The pin only settles rounding: where the exact conversion puts the source
// white somewhere else (a high-dynamic-range output whose media white is far
// below full code), the node keeps what the pipeline gives.

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "libs/cms/transform/construct.hpp"
#include "libs/cms/transform/link.hpp"

namespace marblewick_cms::transform {
namespace {

using profile::ColorSpace;

// How far, in every channel, the exact conversion of the source white may lie
// from the destination white for the baked node to be pinned there.
constexpr float kWhitePinTolerance = 2.0f / 255.0f;

// Whether the full pipeline takes the source white to within the tolerance
// of the destination white.
bool pipeline_keeps_white(const Transform& t, const std::vector<float>& src_white,
                          const std::vector<float>& dst_white) {
  if (t.pipeline.inputs != src_white.size() || t.pipeline.outputs != dst_white.size()) {
    return false;
  }
  std::array<float, 16> out{};
  t.pipeline.eval(src_white, std::span<float>(out).first(dst_white.size()));
  for (std::size_t o = 0; o < dst_white.size(); ++o) {
    if (!(std::abs(out[o] - dst_white[o]) <= kWhitePinTolerance)) return false;
  }
  return true;
}

// Overwrites the node of a baked table that sits exactly on the source white
// with the destination white; leaves the transform alone whenever that white
// is not well defined or the exact conversion does not already put it there.
void patch_white(Transform& t, ColorSpace source, ColorSpace destination) {
  const auto src_white = device_white(source);
  auto dst_white = device_white(destination);
  if (!src_white || !dst_white) return;
  if (t.output_curves) {
    // The value in front of the output curves is only known for RGB and
    // grey, whose white is 1 in every channel there too.
    if (destination.kind() != ColorSpace::Rgb && destination.kind() != ColorSpace::Gray) return;
    for (float& v : *dst_white) v = 1.0f;
  }
  const auto* baked = t.core.get_if<Core::Clut>();
  if (!baked) return;
  const clut::Clut& table = baked->clut;
  if (table.inputs() != src_white->size() || table.outputs() != dst_white->size()) return;
  // RGB and grey whites are 1 on both sides of the output curves.
  if (!pipeline_keeps_white(t, *src_white, *dst_white)) return;

  std::size_t node = 0;
  std::size_t stride = table.outputs();
  for (std::size_t d = table.inputs(); d-- > 0;) {
    const std::uint32_t g = table.grid()[d];
    const float p = static_cast<float>(g - 1) * (*src_white)[d];
    const float rounded = std::round(p);
    if (std::abs(p - rounded) > 1e-6f) return;
    node += static_cast<std::size_t>(rounded) * stride;
    stride *= g;
  }

  std::vector<float> data = table.data();
  for (std::size_t o = 0; o < dst_white->size(); ++o) data[node + o] = (*dst_white)[o];
  t.core = Core{Core::Clut{clut::Clut(table.grid(), table.outputs(), std::move(data))}};
}

}  // namespace

std::optional<std::vector<float>> device_white(ColorSpace space) {
  switch (space.kind()) {
    case ColorSpace::Lab:
      // Lab device values are the version 4 encoding, where a and b are
      // neutral at 128/255 (0.5 would be a = b = -0.5).
      return std::vector<float>{1.0f, 128.0f / 255.0f, 128.0f / 255.0f};
    case ColorSpace::Rgb:
      return std::vector<float>{1.0f, 1.0f, 1.0f};
    case ColorSpace::Gray:
      return std::vector<float>{1.0f};
    case ColorSpace::Cmyk:
      return std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f};
    case ColorSpace::Cmy:
      return std::vector<float>{0.0f, 0.0f, 0.0f};
    default:
      return std::nullopt;
  }
}

std::expected<Transform, CmsError> Transform::with_options(const profile::Profile& source,
                                                           const profile::Profile& destination,
                                                           TransformOptions options) {
  auto linked = link_stages(source, destination, options.intent, options.black_point_compensation);
  if (!linked) return std::unexpected(std::move(linked.error()));

  const std::uint32_t inputs = source.color_space.channels();
  const std::uint32_t outputs = walk_outputs(*linked, inputs);
  Transform t = from_pipeline(pipeline::Pipeline{std::move(*linked), inputs, outputs}, options);
  if (options.intent != Intent::AbsoluteColorimetric) {
    patch_white(t, source.color_space, destination.color_space);
  }
  return t;
}

}  // namespace marblewick_cms::transform
