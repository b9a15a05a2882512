// The gamut test: two relative colorimetric pipelines into the built-in Lab
// identity profile, one straight and one through the clamped proofing
// device, and a table of their difference so that marking an image costs one
// lookup per pixel.

#include "libs/cms/gamut.hpp"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/transform/construct.hpp"
#include "libs/cms/transform/link.hpp"
#include "libs/cms/transform/proof.hpp"

namespace marblewick_cms::gamut {
namespace {

using profile::ColorSpace;
using Scratch = std::array<float, transform::kMaxChannels>;

// The sampling grid of the difference table; empty for no table.
std::vector<std::uint32_t> table_grid(ColorSpace space) {
  switch (space.kind()) {
    case ColorSpace::Cmyk:
      return {17, 17, 17, 17};
    case ColorSpace::Gray:
      return {256};
    case ColorSpace::Unknown:
      return {};
    case ColorSpace::Color:
      switch (space.color_count()) {
        case 1:
          return {256};
        case 3:
          return {33, 33, 33};
        case 4:
          return {17, 17, 17, 17};
        default:
          return {};
      }
    default:
      return {33, 33, 33};
  }
}

// The first three outputs of each pipeline (L, a, b of the Lab identity
// profile's device values) for `color`.
struct LabPair {
  Scratch reference{}, round_trip{};
};

void eval_both(const GamutCheck& check, std::span<const float> color, LabPair& out) {
  check.reference.eval(color, out.reference);
  check.round_trip.eval(color, out.round_trip);
}

}  // namespace

std::expected<GamutCheck, CmsError> GamutCheck::new_(const profile::Profile& source,
                                                     const profile::Profile& proofing,
                                                     float threshold) {
  const profile::Profile& lab = Builtin::profile(Builtin::LabD50);
  constexpr Intent kRelative = Intent::RelativeColorimetric;

  auto reference = transform::link_stages(source, lab, kRelative, false);
  if (!reference) return std::unexpected(std::move(reference.error()));
  auto round_trip =
      transform::proof_chain(source, proofing, lab, kRelative, false, kRelative, false);
  if (!round_trip) return std::unexpected(std::move(round_trip.error()));

  GamutCheck check;
  const std::uint32_t inputs = source.color_space.channels();
  const std::uint32_t outputs = transform::walk_outputs(*reference, inputs);
  check.reference = pipeline::Pipeline{std::move(*reference), inputs, outputs};
  check.round_trip = std::move(*round_trip);
  check.threshold = threshold;

  std::vector<std::uint32_t> grid = table_grid(source.color_space);
  if (!grid.empty()) {
    check.table_inputs = static_cast<std::uint32_t>(grid.size());
    LabPair lab_pair;
    check.table = clut::Clut::sample(std::move(grid), [&](std::span<const float> point) {
      eval_both(check, point, lab_pair);
      const Scratch& p = lab_pair.reference;
      const Scratch& q = lab_pair.round_trip;
      const float dl = 100.0f * (p[0] - q[0]);
      const float da = 255.0f * (p[1] - q[1]);
      const float db = 255.0f * (p[2] - q[2]);
      return std::sqrt(dl * dl + da * da + db * db);
    });
  }
  return check;
}

float GamutCheck::delta_e(std::span<const float> color) const {
  if (table) {
    if (color.size() < table_inputs) MW_PANIC("gamut check: one value per source channel");
    Scratch clamped{};
    for (std::uint32_t i = 0; i < table_inputs; ++i) {
      // Written out so that NaN stays NaN: the table search treats it as 0.
      const float v = color[i];
      clamped[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
    std::array<float, 1> out{};
    table->eval(std::span<const float>(clamped.data(), table_inputs), out);
    return out[0];
  }
  LabPair lab_pair;
  eval_both(*this, color, lab_pair);
  const Scratch& p = lab_pair.reference;
  const Scratch& q = lab_pair.round_trip;
  return std::hypot(std::hypot(100.0f * (p[0] - q[0]), 255.0f * (p[1] - q[1])),
                    255.0f * (p[2] - q[2]));
}

}  // namespace marblewick_cms::gamut
