// Synthesising the coated CMYK profile, whole and by step. The whole profile
// is what the first request for the built-in coated CMYK pays when it is
// built at first use; the Lab-to-CMYK tables dominate and run on the pool.

#include <benchmark/benchmark.h>

#include "libs/cms/synth/coated_profile.hpp"

namespace marblewick_cms::synth {
namespace {

void BM_SynthCoatedProfile(benchmark::State& state) {
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  for (auto _ : state) benchmark::DoNotOptimize(cmyk_profile(options));
}
BENCHMARK(BM_SynthCoatedProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthCmykToLabTable(benchmark::State& state) {
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  const CmykModel model = CmykModel::coated(options.dot_gain);
  for (auto _ : state) benchmark::DoNotOptimize(a2b_table(model, options));
}
BENCHMARK(BM_SynthCmykToLabTable)->Unit(benchmark::kMillisecond);

void BM_SynthGamutBoundary(benchmark::State& state) {
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  const CmykModel model = CmykModel::coated(options.dot_gain);
  for (auto _ : state) benchmark::DoNotOptimize(gamut_boundary(model, options));
}
BENCHMARK(BM_SynthGamutBoundary)->Unit(benchmark::kMillisecond);

// Arg 0: colorimetric; 1: perceptual.
void BM_SynthLabToCmykTable(benchmark::State& state) {
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  const CmykModel model = CmykModel::coated(options.dot_gain);
  const GamutBoundary boundary = gamut_boundary(model, options);
  const GamutBoundary* which = state.range(0) != 0 ? &boundary : nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(b2a_table(model, options, which));
}
BENCHMARK(BM_SynthLabToCmykTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace marblewick_cms::synth
