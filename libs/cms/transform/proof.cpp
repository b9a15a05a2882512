// The soft-proofing transform: the source shown as the proofing device would
// reproduce it. The clamp between the two links is what makes the proof's
// gamut visible: colours the device cannot reach stop at its ink limits.

#include "libs/cms/transform/proof.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "libs/cms/transform.hpp"
#include "libs/cms/transform/construct.hpp"
#include "libs/cms/transform/link.hpp"

namespace marblewick_cms::transform {

std::expected<pipeline::Pipeline, CmsError> proof_chain(const profile::Profile& source,
                                                        const profile::Profile& proofing,
                                                        const profile::Profile& target,
                                                        Intent to_proof, bool to_proof_bpc,
                                                        Intent to_target, bool to_target_bpc) {
  auto first = link_stages(source, proofing, to_proof, to_proof_bpc);
  if (!first) return std::unexpected(std::move(first.error()));
  auto second = link_stages(proofing, target, to_target, to_target_bpc);
  if (!second) return std::unexpected(std::move(second.error()));

  std::vector<pipeline::Stage> stages = std::move(*first);
  stages.reserve(stages.size() + 1 + second->size());
  stages.emplace_back(pipeline::Stage::Clamp{});
  stages.insert(stages.end(), std::make_move_iterator(second->begin()),
                std::make_move_iterator(second->end()));

  const std::uint32_t inputs = source.color_space.channels();
  const std::uint32_t outputs = walk_outputs(stages, inputs);
  return pipeline::Pipeline{std::move(stages), inputs, outputs};
}

std::expected<Transform, CmsError> Transform::proof(const profile::Profile& source,
                                                    const profile::Profile& proofing,
                                                    const profile::Profile& display,
                                                    Intent intent, bool black_point_compensation,
                                                    bool simulate_paper) {
  // Simulating paper shows the proof's own white and black (absolute, no
  // compensation); otherwise they are mapped onto the display's.
  const Intent to_display =
      simulate_paper ? Intent::AbsoluteColorimetric : Intent::RelativeColorimetric;
  auto chain = proof_chain(source, proofing, display, intent, black_point_compensation,
                           to_display, !simulate_paper);
  if (!chain) return std::unexpected(std::move(chain.error()));
  // No white patch: the proof's white is whatever the chain makes of it.
  return from_pipeline(std::move(*chain),
                       TransformOptions{intent, black_point_compensation, /*exact_float=*/true});
}

}  // namespace marblewick_cms::transform
