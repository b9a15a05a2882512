#pragma once
// The gamut test (module `gamut`): how far a colour moves when it is taken
// to a proofing device, held to that device's range and brought back, as a
// colour difference in Lab. Callers mark a colour as out of gamut when the
// difference is strictly above their threshold.
//
// Built once per source and proofing profile pair on the calling thread,
// then only read: any number of threads may call delta_e at once, and it
// allocates nothing.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "libs/cms/clut.hpp"
#include "libs/cms/lib.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace marblewick_cms::gamut {

// Both pipelines end in the built-in Lab identity profile, whose device
// values carry L / 100 and (a + 128) / 255, (b + 128) / 255; differences are
// scaled back by 100 and 255 to the CIE 1976 distance.
struct GamutCheck {
  // source → Lab, relative colorimetric.
  pipeline::Pipeline reference;
  // source → proofing device → clamp → Lab, relative colorimetric.
  pipeline::Pipeline round_trip;
  // The difference of the two sampled over the source space (one output):
  // 17⁴ for CMYK and 4-colour sources, 256 for grey and 1-colour, 33³ for
  // other 3-channel spaces; none for 2 and 5 or more colours and unknown
  // spaces, which evaluate both pipelines per call.
  std::optional<clut::Clut> table;
  std::uint32_t table_inputs = 0;  // read only when there is a table
  float threshold = 0.0f;          // as passed to new_, kept for the caller

  // Links both pipelines (no black-point compensation) and samples the
  // table. Fails with the linking errors, unchanged. (`new` is a keyword.)
  static std::expected<GamutCheck, CmsError> new_(const profile::Profile& source,
                                                  const profile::Profile& proofing,
                                                  float threshold);

  // The colour difference of the colour's round trip. With a table the first
  // `table_inputs` values are clamped to 0 ... 1 and looked up; without one
  // both pipelines run on `color`. `color` must hold the source's channels.
  float delta_e(std::span<const float> color) const;
};

}  // namespace marblewick_cms::gamut

namespace marblewick_cms {
using gamut::GamutCheck;
}  // namespace marblewick_cms
