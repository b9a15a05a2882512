// The PSD container at the byte level: opening a 50-layer 4096 x 4096 RGB
// file with transparency (reading it and decoding every channel) and saving
// it (encoding every channel with RLE and writing the file), each with its
// ratio to copying the same number of bytes raw in the same run; and
// reading a layer info body of 1,000 records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "libs/psd/file.hpp"

namespace {

using namespace marblewick_psd;
using compression::Compression;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kSide = 4096;
constexpr std::size_t kLayers = 50;
constexpr std::int16_t kChannels[] = {-1, 0, 1, 2};

// Noise in one band of rows out of four, flat elsewhere: painted strokes
// over large even areas.
Bytes plane(std::uint32_t seed) {
  Bytes out(kSide * kSide);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t row = i / kSide;
    x = x * 1664525u + 1013904223u;
    out[i] = (row / 256) % 4 == seed % 4 ? static_cast<std::uint8_t>(x >> 24)
                                         : static_cast<std::uint8_t>(seed * 37 + row / 512);
  }
  return out;
}

const compression::PlaneLayout kLayout{1, kSide, kSide, 8, false};

// The decoded planes used for every layer (four, one per channel).
const std::vector<Bytes>& planes() {
  static const std::vector<Bytes> all = {plane(1), plane(2), plane(3), plane(4)};
  return all;
}

file::PsdFile big_file() {
  file::PsdFile f;
  f.header = {false, {}, 4, kSide, kSide, 8, header::ColorMode::from_code(3)};
  f.layer_info = layer::LayerInfo{};
  f.layer_info->merged_transparency = true;
  std::vector<layer::ChannelData> channels;
  for (std::size_t c = 0; c < 4; ++c) {
    channels.push_back({kChannels[c], Compression::from_code(1),
                        compression::encode_planes(Compression::from_code(1), planes()[c], kLayout)
                            .value()});
  }
  for (std::size_t i = 0; i < kLayers; ++i) {
    layer::LayerRecord rec;
    rec.rect = {0, 0, static_cast<std::int32_t>(kSide), static_cast<std::int32_t>(kSide)};
    rec.channels = channels;
    rec.blending_ranges = layer::BlendingRanges::full(3);
    rec.blocks = {tagged::TaggedBlock::unicode_name("Layer " + std::to_string(i + 1))};
    f.layer_info->records.push_back(std::move(rec));
  }
  f.global_mask_info = Bytes{};
  f.merged.compression = Compression::from_code(1);
  Bytes merged;
  for (const Bytes& p : planes()) merged.insert(merged.end(), p.begin(), p.end());
  f.merged.data =
      compression::encode_planes(f.merged.compression, merged, {4, kSide, kSide, 8, false}).value();
  return f;
}

const Bytes& big_file_bytes() {
  static const Bytes bytes = big_file().to_bytes().value();
  return bytes;
}

// Seconds to copy `n` bytes once, the best of three.
double raw_copy_seconds(const Bytes& source) {
  double best = 1e30;
  Bytes target(source.size());
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_Open50Layers4096(benchmark::State& state) {
  const Bytes& bytes = big_file_bytes();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    io::Reader r(bytes);
    auto f = file::PsdFile::from_bytes_and_merged_recovering(
        r, [](const file::PsdFile&) { return false; }, [](tagged::Key) { return false; });
    for (const layer::LayerRecord& rec : f->first.layer_info->records) {
      for (const std::int16_t id : kChannels) {
        auto decoded = rec.decode_channel(id, 8, false);
        benchmark::DoNotOptimize(decoded);
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["vs_raw_read"] = seconds / static_cast<double>(state.iterations()) /
                                  raw_copy_seconds(bytes);
}
BENCHMARK(BM_Open50Layers4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Save50Layers4096(benchmark::State& state) {
  file::PsdFile f;
  {
    io::Reader r(big_file_bytes());
    f = std::move(file::PsdFile::from_bytes_and_merged_recovering(
                      r, [](const file::PsdFile&) { return false; },
                      [](tagged::Key) { return false; })
                      ->first);
  }
  double seconds = 0;
  std::size_t written = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (layer::LayerRecord& rec : f.layer_info->records) {
      for (std::size_t c = 0; c < 4; ++c)
        rec.channels[c].data = compression::encode_planes(Compression::from_code(1), planes()[c], kLayout).value();
    }
    auto out = f.to_bytes();
    written = out->size();
    benchmark::DoNotOptimize(out);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
  state.counters["vs_raw_write"] = seconds / static_cast<double>(state.iterations()) /
                                   raw_copy_seconds(big_file_bytes());
}
BENCHMARK(BM_Save50Layers4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 1,000 records of a named layer with four small raw channels.
Bytes thousand_records() {
  layer::LayerInfo info;
  for (int i = 0; i < 1000; ++i) {
    layer::LayerRecord rec;
    rec.rect = {0, 0, 4, 4};
    for (const std::int16_t id : kChannels) rec.channels.push_back({id, Compression::from_code(0), Bytes(16, 7)});
    rec.blending_ranges = layer::BlendingRanges::full(3);
    rec.pascal_name = {'L', 'a', 'y', 'e', 'r'};
    rec.blocks = {tagged::TaggedBlock::unicode_name("Layer"), tagged::TaggedBlock::sheet_color(2)};
    info.records.push_back(std::move(rec));
  }
  Bytes out;
  (void)info.write_body(out, false);
  return out;
}

void BM_ReadBody1000Records(benchmark::State& state) {
  const Bytes body = thousand_records();
  for (auto _ : state) {
    auto info = layer::LayerInfo::read_body(body, false);
    benchmark::DoNotOptimize(info);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadBody1000Records)->Unit(benchmark::kMicrosecond);

}  // namespace
