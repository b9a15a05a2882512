// Layer lookup and document copies in a 1,000-layer tree: 100 groups of 9
// layers each, plus the groups themselves, half the layers holding a tile.
#include <benchmark/benchmark.h>

#include <vector>

#include "libs/doc/lib.hpp"

namespace {

using namespace marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;

Document thousand_layers(std::vector<LayerId>& ids) {
  const marblewick_color::PixelFormat rgba{ColorMode::Rgb, SampleType::U8, true};
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  Document doc = Document::new_("bench", 2048, 2048, ColorMode::Rgb, SampleType::U8);
  for (int g = 0; g < 100; ++g) {
    Group group;
    for (int i = 0; i < 9; ++i) {
      Layer layer = Layer::raster("layer", rgba);
      if (i % 2 == 0) std::get<Raster>(layer.content).surface.write_pixel(g, i, grey);
      ids.push_back(layer.id);
      group.children.push_back(std::move(layer));
    }
    Layer layer = Layer::new_("group", std::move(group));
    ids.push_back(layer.id);
    doc.layers.push_back(std::move(layer));
  }
  return doc;
}

// Lookups spread over the whole tree, first to last.
void BM_DocumentLayerLookup1000(benchmark::State& state) {
  std::vector<LayerId> ids;
  const Document doc = thousand_layers(ids);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.layer(ids[next]));
    next = (next + 97) % ids.size();
  }
}
BENCHMARK(BM_DocumentLayerLookup1000);

void BM_DocumentCopy1000(benchmark::State& state) {
  std::vector<LayerId> ids;
  const Document doc = thousand_layers(ids);
  for (auto _ : state) {
    Document copy = doc;
    benchmark::DoNotOptimize(copy.layers.data());
  }
}
BENCHMARK(BM_DocumentCopy1000);

}  // namespace
