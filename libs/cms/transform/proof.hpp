#pragma once
// Soft proofing: a colour taken to a proofing device, held to that device's
// range, and shown through a second profile. The chain is shared by the
// proofing transform (Transform::proof) and by the gamut check, which shows
// the proof in Lab.

#include <expected>

#include "libs/cms/lib.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace marblewick_cms::transform {

// source → proofing device (`to_proof` intent and black-point setting), a
// Clamp stage, proofing device → `target` (`to_target` intent and setting).
// Input count: the source colour space's channels; output count walked
// through the stages. Not optimised. Linking errors come back unchanged.
std::expected<pipeline::Pipeline, CmsError> proof_chain(const profile::Profile& source,
                                                        const profile::Profile& proofing,
                                                        const profile::Profile& target,
                                                        Intent to_proof, bool to_proof_bpc,
                                                        Intent to_target, bool to_target_bpc);

}  // namespace marblewick_cms::transform
