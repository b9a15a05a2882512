// Native saves and loads of a large document: 50 RGB 8-bit layers with
// alpha of 4096 x 4096 pixels, partly compressible (flat stretches between
// noise). Each figure is read against the plain buffered write and read of
// the same raw bytes in the same run (RawCopyWrite, RawCopyRead); the
// Zstandard and BLAKE3 passes over every tile give their shares of a save.
//
// Peak memory is about three times the document (3.2 GiB of pixels).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "libs/base/parallel.hpp"
#include "libs/doc/document.hpp"
#include "libs/format/atomic.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/store.hpp"
#include "libs/format/store/compress.hpp"

namespace {

namespace fs = std::filesystem;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_format::store::MwickWriter;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr int kLayers = 50;
constexpr std::int32_t kTilesPerSide = 4096 / 256;

// Noise with flat stretches, different in every tile.
marblewick_raster::SharedTile tile_for(std::uint32_t seed) {
  marblewick_raster::Tile tile = marblewick_raster::Tile::filled(kRgba8, std::vector<std::uint8_t>(4, 0));
  {
    auto lease = tile.bytes_mut();
    auto bytes = marblewick_raster::as_u8(lease.bytes());
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      x = x * 1664525u + 1013904223u;
      const bool flat = (i / 8192) % 2 == 0;
      bytes[i] = flat ? static_cast<std::uint8_t>(seed + i / 65536) : static_cast<std::uint8_t>(x >> 24);
    }
  }
  return marblewick_raster::SharedTile(std::move(tile));
}

struct Fixture {
  marblewick_doc::Document doc;
  std::vector<std::uint8_t> raw;  // every tile's bytes, one after another
  fs::path folder;
};

// The files the run wrote go with the process.
struct RemoveAtExit {
  fs::path folder;
  ~RemoveAtExit() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Fixture& fixture() {
  static Fixture* f = [] {
    auto* made = new Fixture{marblewick_doc::Document::new_("bench", 4096, 4096, ColorMode::Rgb,
                                                            SampleType::U8),
                             {}, fs::temp_directory_path() / ("mw-store-bench-" + std::to_string(::getpid()))};
    fs::create_directories(made->folder);
    static RemoveAtExit cleanup{made->folder};
    std::vector<marblewick_raster::Surface> surfaces(kLayers, marblewick_raster::Surface::new_(kRgba8));
    marblewick_base::parallel_for_each(kLayers, [&](std::int64_t layer) {
      for (std::int32_t tx = 0; tx < kTilesPerSide; ++tx) {
        for (std::int32_t ty = 0; ty < kTilesPerSide; ++ty) {
          surfaces[static_cast<std::size_t>(layer)].put_tile(
              {tx, ty}, tile_for(static_cast<std::uint32_t>(layer * 1000 + tx * 16 + ty)));
        }
      }
    });
    for (int i = 0; i < kLayers; ++i) {
      made->doc.layers.push_back(marblewick_doc::Layer::new_(
          "layer " + std::to_string(i), marblewick_doc::Raster{std::move(surfaces[static_cast<std::size_t>(i)])}));
    }
    made->raw.reserve(std::size_t{kLayers} * 4096 * 4096 * 4);
    for (const auto& layer : made->doc.layers) {
      for (const auto& [pos, tile] : layer.surface()->tiles()) {
        const auto bytes = marblewick_format::store::tile_le(*tile);
        made->raw.insert(made->raw.end(), bytes.begin(), bytes.end());
      }
    }
    return made;
  }();
  return *f;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fixture().raw.size()));
}

void RawCopyWrite(benchmark::State& state) {
  const auto path = fixture().folder / "raw";
  for (auto _ : state) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(fixture().raw.data()),
              static_cast<std::streamsize>(fixture().raw.size()));
  }
  set_bytes(state);
}

void RawCopyRead(benchmark::State& state) {
  const auto path = fixture().folder / "raw";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(fixture().raw.data()),
             static_cast<std::streamsize>(fixture().raw.size()));
  std::vector<std::uint8_t> back(fixture().raw.size());
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(back.data()), static_cast<std::streamsize>(back.size()));
    benchmark::DoNotOptimize(back.data());
  }
  set_bytes(state);
}

void ZipSave(benchmark::State& state) {
  const auto path = fixture().folder / "doc.mwick";
  marblewick_format::atomic::RealFs fs;
  for (auto _ : state) {
    MwickWriter writer;
    auto saved = writer.save_zip(fixture().doc, {});
    if (!saved) {
      state.SkipWithError(saved.error().message().c_str());
      break;
    }
    if (!marblewick_format::atomic::atomic_write_with(fs, 10, 3, path, saved->bytes)) {
      state.SkipWithError("atomic write failed");
      break;
    }
  }
  set_bytes(state);
}

void BundleSaveFirst(benchmark::State& state) {
  const auto path = fixture().folder / "bundle.mwick";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(path);
    state.ResumeTiming();
    MwickWriter writer;
    if (auto saved = writer.save_dir_with(fixture().doc, path, {}); !saved) {
      state.SkipWithError(saved.error().message().c_str());
    }
  }
  set_bytes(state);
}

void BundleSaveUnchanged(benchmark::State& state) {
  const auto path = fixture().folder / "bundle.mwick";
  MwickWriter writer;
  (void)writer.save_dir_with(fixture().doc, path, {});
  for (auto _ : state) {
    if (auto saved = writer.save_dir_with(fixture().doc, path, {}); !saved) {
      state.SkipWithError(saved.error().message().c_str());
    }
  }
  set_bytes(state);
}

void ZipLoad(benchmark::State& state) {
  const auto path = fixture().folder / "doc.mwick";
  marblewick_format::atomic::RealFs fs;
  (void)marblewick_format::atomic::atomic_write_with(
      fs, 10, 3, path, marblewick_format::save_to_bytes(fixture().doc, {}).value());
  for (auto _ : state) {
    auto loaded = marblewick_format::load_path_with(path, {});
    if (!loaded) state.SkipWithError(loaded.error().message().c_str());
  }
  set_bytes(state);
}

void BundleLoad(benchmark::State& state) {
  const auto path = fixture().folder / "bundle.mwick";
  MwickWriter writer;
  (void)writer.save_dir_with(fixture().doc, path, {});
  for (auto _ : state) {
    auto loaded = marblewick_format::load_path_with(path, {});
    if (!loaded) state.SkipWithError(loaded.error().message().c_str());
  }
  set_bytes(state);
}

// The compression alone, every tile once on the pool, as a ZIP save runs it.
void ZstdShare(benchmark::State& state) {
  std::vector<std::pair<std::string, marblewick_format::store::Object>> items;
  for (const auto& layer : fixture().doc.layers) {
    for (const auto& [pos, tile] : layer.surface()->tiles()) {
      items.emplace_back(std::to_string(items.size()),
                         marblewick_format::store::Object(
                             marblewick_format::store::Object::Tile{tile, SampleType::U8}));
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(marblewick_format::store::par_compress(items));
  set_bytes(state);
}

// The hashing alone, every tile once on the pool, as a first preparation.
void Blake3Share(benchmark::State& state) {
  std::vector<const marblewick_raster::Tile*> tiles;
  for (const auto& layer : fixture().doc.layers) {
    for (const auto& [pos, tile] : layer.surface()->tiles()) tiles.push_back(&*tile);
  }
  for (auto _ : state) {
    marblewick_base::parallel_for_each(static_cast<std::int64_t>(tiles.size()), [&](std::int64_t i) {
      benchmark::DoNotOptimize(marblewick_format::store::hash_bytes(
          marblewick_format::store::tile_le(*tiles[static_cast<std::size_t>(i)])));
    });
  }
  set_bytes(state);
}

BENCHMARK(RawCopyWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawCopyRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZipSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleSaveFirst)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleSaveUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZipLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZstdShare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Blake3Share)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
