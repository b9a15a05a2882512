#pragma once
// The coated-paper ink model with the built-in options' dot gain, built once
// and shared by the ink model and separation tests.

#include "libs/cms/synth/ink_model.hpp"

namespace marblewick_cms::synth::testing {

inline const CmykModel& builtin_model() {
  static const CmykModel model = CmykModel::coated(CmykSynthOptions::builtin().dot_gain);
  return model;
}

}  // namespace marblewick_cms::synth::testing
