// Reading and writing a brush file of 20,000 sampled tips (the most one
// file keeps), each a 32 x 32 RLE tip with its brush settings and a folder
// per hundred brushes, as large brush libraries are laid out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "libs/psd/abr.hpp"

namespace {

using namespace marblewick_psd;
using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;

constexpr std::size_t kTips = 20000;
constexpr std::uint32_t kSide = 32;

struct Library {
  std::vector<abr::AbrSample> tips;
  std::vector<Descriptor> brushes;
  std::vector<std::vector<std::string>> folders;
};

const Library& library() {
  static const Library lib = [] {
    Library l;
    for (std::size_t i = 0; i < kTips; ++i) {
      abr::AbrSample s{fmt::format("tip-{:05}", i), std::vector<std::uint8_t>(kSide * kSide), kSide,
                       kSide, 8};
      // A soft disc: runs at the edges, varied values inside.
      for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) {
          const int dx = static_cast<int>(x) - 16;
          const int dy = static_cast<int>(y) - 16;
          const int d2 = dx * dx + dy * dy;
          s.data[y * kSide + x] = d2 > 225 ? 0 : static_cast<std::uint8_t>(255 - d2 + i % 7);
        }
      l.tips.push_back(std::move(s));
      l.brushes.push_back(
          Descriptor{{}, Id::make("brushPreset"), {}}
              .with("Nm  ", Value::Text{UnicodeString::new_nul(fmt::format("Brush {}", i))})
              .with("Dmtr", Value::UnitFloat{{'#', 'P', 'x', 'l'}, 32.0})
              .with("sampledData", Value::Text{UnicodeString::new_nul(fmt::format("tip-{:05}", i))}));
      l.folders.push_back({"Library", fmt::format("Set {}", i / 100)});
    }
    return l;
  }();
  return lib;
}

const std::vector<std::uint8_t>& file_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    const Library& l = library();
    return *abr::write_v6_folders(2, l.tips, {}, l.brushes, l.folders, 1);
  }();
  return bytes;
}

void BM_AbrRead20000Tips(benchmark::State& state) {
  const auto& bytes = file_bytes();
  for (auto _ : state) {
    auto file = abr::parse(bytes);
    if (!file || file->samples.size() != kTips) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AbrRead20000Tips)->Unit(benchmark::kMillisecond);

void BM_AbrWrite20000Tips(benchmark::State& state) {
  const Library& l = library();
  for (auto _ : state) {
    auto bytes = abr::write_v6_folders(2, l.tips, {}, l.brushes, l.folders, 1);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes().size()));
}
BENCHMARK(BM_AbrWrite20000Tips)->Unit(benchmark::kMillisecond);

}  // namespace
