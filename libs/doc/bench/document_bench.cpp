// Layer lookup, document copies and the JSON round trip of every layer's
// records in a 1,000-layer tree: 100 groups of 9 layers each, plus the
// groups themselves. In each group five raster layers (three holding a
// tile), a text layer with runs, a shape layer with a path and a fill, an
// adjustment layer and a fill layer; a third of the layers carry a drop
// shadow.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "libs/base/json/parse.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/doc/effects/effects.hpp"
#include "libs/doc/fill.hpp"
#include "libs/doc/document.hpp"
#include "libs/doc/text.hpp"
#include "libs/doc/vector.hpp"

namespace {

using namespace marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
namespace json = marblewick_base::json;

Layer text_layer() {
  TextLayer text;
  text.text = "Headline\nBody text";
  text.runs = {text::TextRun{.len = 9, .style = {}}, text::TextRun{.len = 9, .style = {}}};
  text.paragraphs = {text::ParagraphRun{}, text::ParagraphRun{}};
  return Layer::new_("text", std::move(text));
}

Layer shape_layer(int g) {
  vector::ShapeLayer shape;
  vector::Subpath outline;
  const double x = g, y = 2.0 * g;
  for (const auto& [px, py] : {std::pair{x, y}, {x + 50, y}, {x + 50, y + 30}, {x, y + 30}}) {
    const vector::Point p{px, py};
    outline.knots.push_back(vector::Knot{.anchor = p, .in_ctrl = p, .out_ctrl = p});
  }
  outline.closed = true;
  shape.path.subpaths.push_back(std::move(outline));
  shape.fill = Fill{};
  return Layer::new_("shape", std::move(shape));
}

Document thousand_layers(std::vector<LayerId>& ids) {
  const marblewick_color::PixelFormat rgba{ColorMode::Rgb, SampleType::U8, true};
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  Document doc = Document::new_("bench", 2048, 2048, ColorMode::Rgb, SampleType::U8);
  for (int g = 0; g < 100; ++g) {
    Group group;
    for (int i = 0; i < 9; ++i) {
      Layer layer = [&] {
        switch (i) {
          case 1: return text_layer();
          case 3: return shape_layer(g);
          case 5: return Layer::new_("adjustment", adjust::Invert{});
          case 7: return Layer::new_("fill", Fill{});
          default: return Layer::raster("layer", rgba);
        }
      }();
      if (i % 4 == 0) std::get<Raster>(layer.content).surface.write_pixel(g, i, grey);
      if (i % 3 == 0) layer.effects.items.push_back(effects::DropShadowEffect{});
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

// Every layer's JSON-form records as present, in walk order, as one array.
std::string write_records(const Document& doc) {
  std::string out;
  json::TextWriter writer(out, json::Layout::Compact);
  writer.begin_array();
  std::size_t n = 0;
  for (const WalkEntry& entry : doc.walk()) {
    const Layer& layer = *entry.layer;
    if (!layer.effects.items.empty()) {
      writer.element(n++);
      json::write_into(writer, layer.effects.items);
    }
    if (const auto* adjustment = std::get_if<adjust::Adjustment>(&layer.content)) {
      writer.element(n++);
      json::write_into(writer, *adjustment);
    } else if (const auto* fill = std::get_if<Fill>(&layer.content)) {
      writer.element(n++);
      json::write_into(writer, *fill);
    } else if (const auto* text = std::get_if<TextLayer>(&layer.content)) {
      writer.element(n++);
      json::write_into(writer, text->runs);
      writer.element(n++);
      json::write_into(writer, text->paragraphs);
    } else if (const auto* shape = std::get_if<vector::ShapeLayer>(&layer.content)) {
      writer.element(n++);
      json::write_into(writer, shape->path);
      if (shape->fill) {
        writer.element(n++);
        json::write_into(writer, *shape->fill);
      }
    }
  }
  writer.end_array();
  return out;
}

// Reads the records back in the order they were written; false on the
// first failure.
bool read_records(const Document& doc, const std::string& text) {
  const auto tree = json::parse(text);
  if (!tree) return false;
  std::size_t n = 0;
  const auto next = [&]() -> const nlohmann::json& { return (*tree)[n++]; };
  bool ok = true;
  const auto keep = [&](const auto& read) {
    ok = ok && read.has_value();
    benchmark::DoNotOptimize(read);
  };
  for (const WalkEntry& entry : doc.walk()) {
    const Layer& layer = *entry.layer;
    if (!layer.effects.items.empty()) {
      keep(json::read<std::vector<effects::Effect>>(next()));
    }
    if (std::holds_alternative<adjust::Adjustment>(layer.content)) {
      keep(json::read<adjust::Adjustment>(next()));
    } else if (std::holds_alternative<Fill>(layer.content)) {
      keep(json::read<Fill>(next()));
    } else if (std::holds_alternative<TextLayer>(layer.content)) {
      keep(json::read<std::vector<text::TextRun>>(next()));
      keep(json::read<std::vector<text::ParagraphRun>>(next()));
    } else if (const auto* shape = std::get_if<vector::ShapeLayer>(&layer.content)) {
      keep(json::read<vector::Path>(next()));
      if (shape->fill) keep(json::read<Fill>(next()));
    }
  }
  return ok && n == tree->size();
}

void BM_DocumentRecordsJsonWrite1000(benchmark::State& state) {
  std::vector<LayerId> ids;
  const Document doc = thousand_layers(ids);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = write_records(doc);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DocumentRecordsJsonWrite1000);

void BM_DocumentRecordsJsonRead1000(benchmark::State& state) {
  std::vector<LayerId> ids;
  const Document doc = thousand_layers(ids);
  const std::string text = write_records(doc);
  if (!read_records(doc, text)) {
    state.SkipWithError("the written records did not read back");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(read_records(doc, text));
}
BENCHMARK(BM_DocumentRecordsJsonRead1000);

}  // namespace
