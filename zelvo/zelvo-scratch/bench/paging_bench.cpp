// Page-out and page-in throughput of 256x256 RGBA8 tiles, to the compressed
// tier in memory and to block files on a scratch disk (each file written
// whole and flushed to stable storage), for tiles that encode as solid, LZ4
// and raw.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/block.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {
namespace {

constexpr std::size_t kTile = 256 * 256 * 4;
constexpr int kTiles = 64;  // 16 MiB

enum Tier { Compressed = 0, Disk = 1 };
enum Content { Solid = 0, Smooth = 1, Photo = 2, Noise = 3 };
const char* const kContentNames[] = {"solid", "smooth", "photo", "noise"};

std::vector<std::byte> tile_bytes(int content, unsigned seed) {
  std::vector<std::byte> out(kTile);
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < kTile; ++i) {
    const std::size_t x = i / 4 % 256, y = i / 4 / 256, c = i % 4;
    unsigned v = 0;
    switch (content) {
      case Solid: v = seed * 31 + c; break;
      case Smooth: v = (y + seed) * (c + 1); break;
      case Photo: v = c == 3 ? 255 : (x + 2 * y + seed) / 3 + (rng() & 7); break;  // gradient, sensor noise
      case Noise: v = rng(); break;
    }
    out[i] = static_cast<std::byte>(v);
  }
  return out;
}

// A scratch session in a fresh temporary folder, installed on the process
// manager: compressed copies may use all memory (tier Compressed) or none
// (tier Disk, every page-out writes a block file).
class Session {
 public:
  explicit Session(int tier) {
    auto disk = files::open_session(folder_.path(), std::nullopt, true);
    if (!disk) std::abort();
    (*disk)->quota = std::uint64_t{1} << 40;
    const std::uint64_t compressed = tier == Compressed ? std::uint64_t{1} << 30 : 0;
    Config config{.disks = {DiskConfig{.limit = std::nullopt, .path = folder_.path(), .enabled = true}},
                  .memory_bytes = std::uint64_t{1} << 30,
                  .compressed_bytes = compressed};
    const auto lock = manager().lock_maintenance();
    manager().install_locked(config, {*disk});
  }
  ~Session() {
    {
      const auto lock = manager().lock_maintenance();
      manager().uninstall_locked();
    }
    manager().memory_ceiling = kNoLimit;
  }
  static Manager& manager() { return *Manager::global(); }

 private:
  marblewick_testing::TempFolder folder_{"zelvo-paging-bench"};
};

// Ceiling that sends (nearly) every tile out: to disk with no compressed
// tier; with one, an eighth of it (256 KiB) holds the compressed copies,
// which is room for every solid or smooth tile.
std::uint64_t page_out_ceiling(int tier) { return tier == Disk ? 0 : std::uint64_t{2} << 20; }

std::vector<Block> make_tiles(int content) {
  std::vector<Block> tiles;
  for (int i = 0; i < kTiles; ++i) {
    auto block = Block::try_new(tile_bytes(content, static_cast<unsigned>(i)), 4);
    if (!block) std::abort();
    tiles.push_back(std::move(*block));
  }
  return tiles;
}

void BM_PageOut(benchmark::State& state) {
  const int tier = static_cast<int>(state.range(0));
  const int content = static_cast<int>(state.range(1));
  Session session(tier);
  Manager& m = Session::manager();
  std::vector<Block> tiles = make_tiles(content);
  std::uint64_t encoded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    m.memory_ceiling = kNoLimit;
    // Dirty every tile so that its backing file cannot be reused.
    for (const Block& t : tiles) {
      auto lease = t.write();
      lease->bytes()[0] ^= std::byte{0};
    }
    const std::uint64_t before = m.counters.bytes_encoded.load();
    m.memory_ceiling = page_out_ceiling(tier);
    state.ResumeTiming();
    benchmark::DoNotOptimize(m.maintain());
    encoded += m.counters.bytes_encoded.load() - before;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(encoded));
  state.SetLabel(kContentNames[content]);
}

void BM_PageIn(benchmark::State& state) {
  const int tier = static_cast<int>(state.range(0));
  const int content = static_cast<int>(state.range(1));
  Session session(tier);
  Manager& m = Session::manager();
  std::vector<Block> tiles = make_tiles(content);
  std::uint64_t paged_in = 0;
  for (auto _ : state) {
    state.PauseTiming();
    m.memory_ceiling = page_out_ceiling(tier);
    (void)m.maintain();
    m.memory_ceiling = kNoLimit;
    const std::uint64_t before = m.counters.page_ins.load();
    state.ResumeTiming();
    for (const Block& t : tiles) benchmark::DoNotOptimize(t.read_or_fail().bytes().data());
    paged_in += m.counters.page_ins.load() - before;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(paged_in * kTile));
  state.SetLabel(kContentNames[content]);
}

void Tiers(benchmark::internal::Benchmark* b) {
  for (int content : {Solid, Smooth}) b->Args({Compressed, content});
  for (int content : {Solid, Smooth, Photo, Noise}) b->Args({Disk, content});
  // Disk time is mostly waiting for flushes: rates are per wall-clock second.
  b->ArgNames({"disk", "content"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PageOut)->Apply(Tiers);
BENCHMARK(BM_PageIn)->Apply(Tiers);

}  // namespace
}  // namespace zelvo_scratch
