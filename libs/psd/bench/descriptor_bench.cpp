// Descriptor reading and writing over a 64 MiB descriptor: one list of
// small objects, each with a text, an integer, a double and an
// enumeration, as layer styles and presets nest them (bytes are the
// encoded size).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libs/psd/descriptor.hpp"

namespace {

using namespace marblewick_psd::descriptor;

constexpr std::size_t kTargetBytes = std::size_t{64} << 20;

const Descriptor& large_descriptor() {
  static const Descriptor d = [] {
    const Descriptor element = Descriptor{{}, Id::make("Styl"), {}}
                                   .with("Nm  ", Value::Text{UnicodeString::new_nul("Layer 1")})
                                   .with("Opct", Value::Integer{100})
                                   .with("Angl", Value::UnitFloat{{'#', 'A', 'n', 'g'}, 90.0})
                                   .with("Md  ", Value::Enum{Id::make("BlnM"), Id::make("Nrml")});
    const std::size_t element_bytes = Value(Value::Object{element}).type_code().size() +
                                      element.to_bytes().size();
    std::vector<Value> list;
    list.reserve(kTargetBytes / element_bytes);
    for (std::size_t i = 0; i < kTargetBytes / element_bytes; ++i) {
      list.push_back(Value::Object{element});
    }
    return Descriptor{{}, Id::make("null"), {}}.with("List", Value::List{std::move(list)});
  }();
  return d;
}

void BM_DescriptorRead(benchmark::State& state) {
  const auto bytes = large_descriptor().to_bytes();
  for (auto _ : state) {
    auto d = Descriptor::from_bytes(bytes);
    if (!d) state.SkipWithError("descriptor did not read");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DescriptorRead)->Unit(benchmark::kMillisecond);

void BM_DescriptorWrite(benchmark::State& state) {
  const Descriptor& d = large_descriptor();
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = d.to_bytes();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_DescriptorWrite)->Unit(benchmark::kMillisecond);

}  // namespace
