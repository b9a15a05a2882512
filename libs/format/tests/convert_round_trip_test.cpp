// A document converted into manifest records and loaded back is equal to
// itself: every content kind, masks, styles with raw data, preserved blocks,
// channels, patterns, comps and metadata; a tile two layers share is
// fetched once and shared again.

#include "libs/format/convert/load.hpp"
#include "libs/format/convert/save.hpp"

#include "libs/base/blake3.hpp"
#include "libs/format/manifest/document.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_format::convert {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;

std::string hash_of(std::span<const std::uint8_t> bytes) {
  return marblewick_base::hex_lower(
      marblewick_base::blake3(std::as_bytes(bytes)));
}

// A store in memory: the sink keeps what conversion hands it, the fetch
// gives it back.
class MemoryStore final : public Sink, public Fetch {
 public:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> objects;
  int tile_fetches = 0;

  std::string blob(const SharedBytes& bytes) override {
    std::string hash = hash_of(*bytes);
    objects.emplace(hash, *bytes);
    return hash;
  }
  std::string tile(const PixelFormat&, const marblewick_raster::SharedTile& tile) override {
    const auto lease = tile->bytes();
    const auto* data = reinterpret_cast<const std::uint8_t*>(lease.bytes().data());
    std::vector<std::uint8_t> bytes(data, data + lease.bytes().size());
    std::string hash = hash_of(bytes);
    objects.emplace(hash, std::move(bytes));
    return hash;
  }
  std::expected<std::vector<std::uint8_t>, FormatError> tile(std::string_view hash,
                                                             std::uint64_t length) override {
    ++tile_fetches;
    const auto it = objects.find(hash);
    if (it == objects.end() || it->second.size() != length) {
      return std::unexpected(FormatError::corrupt("missing tile"));
    }
    return it->second;
  }
  std::expected<SharedBytes, FormatError> blob(std::string_view hash) override {
    const auto it = objects.find(hash);
    if (it == objects.end()) return std::unexpected(FormatError::corrupt("missing blob"));
    return std::make_shared<const std::vector<std::uint8_t>>(it->second);
  }
};

SharedBytes bytes_of(std::initializer_list<std::uint8_t> values) {
  return std::make_shared<const std::vector<std::uint8_t>>(values);
}

marblewick_raster::Surface painted(const PixelFormat& format, std::uint8_t value) {
  std::vector<float> transparent(format.samples(), 0.0f);
  auto surface = marblewick_raster::Surface::with_default(format, transparent);
  auto lease = surface.tile_mut({-1, 2}).bytes_mut();
  std::memset(lease.bytes().data(), value, lease.bytes().size());
  return surface;
}

marblewick_doc::Document fixture() {
  const PixelFormat rgba{ColorMode::Rgb, SampleType::U8, true};
  const PixelFormat gray{ColorMode::Grayscale, SampleType::U8, false};
  marblewick_doc::Document doc =
      marblewick_doc::Document::new_("Round", 300, 200, ColorMode::Rgb, SampleType::U8);

  marblewick_doc::Layer raster =
      marblewick_doc::Layer::new_("Pixels", marblewick_doc::Raster{painted(rgba, 9)});
  raster.mask = marblewick_doc::LayerMask{.surface = painted(gray, 128), .density = 0.5f};
  raster.effects.psd_raw = bytes_of({1, 2, 3});
  raster.effects.reference = std::pair{2.5, -1.0};
  raster.psd_blocks = {{{'l', 's', 'c', 't'}, {bytes_of({4, 5})}}};
  raster.psd_id = 12;
  raster.xmp = marblewick_doc::SharedText{std::make_shared<const std::string>("<x/>")};
  raster.excluded_channels = 2;
  marblewick_doc::Layer copy = raster;  // shares the tile
  copy.id = marblewick_doc::LayerId{marblewick_doc::next_id()};

  marblewick_doc::TextLayer text;
  text.text = "Hello";
  text.font_family = "Sans";
  text.psd_raw = bytes_of({7});
  text.cache = painted(rgba, 3);
  marblewick_doc::vector::ShapeLayer shape;
  shape.density = 0.5f;
  marblewick_doc::SmartObject smart;
  smart.contents_id = {marblewick_doc::next_id()};
  smart.source = marblewick_doc::SmartEmbedded{"in.psd", {bytes_of({8, 9})}};
  smart.filter_mask = marblewick_doc::LayerMask::reveal_all();
  smart.perspective = std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};

  marblewick_doc::Group group;
  group.expanded = true;
  group.children.push_back(marblewick_doc::Layer::new_("Text", text));
  group.children.push_back(marblewick_doc::Layer::new_("Shape", shape));
  group.children.push_back(marblewick_doc::Layer::new_("Smart", smart));
  group.children.push_back(marblewick_doc::Layer::new_(
      "Fill", marblewick_doc::Fill{marblewick_doc::Fill::Solid{
                  marblewick_color::Color{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f}}}));
  group.children.push_back(
      marblewick_doc::Layer::new_("Invert", marblewick_doc::adjust::Adjustment{
                                                marblewick_doc::adjust::Invert{}}));
  doc.layers = {raster, copy, marblewick_doc::Layer::new_("Group", std::move(group))};

  doc.channels.push_back(marblewick_doc::AlphaChannel{.name = "Alpha 1", .surface = painted(gray, 200)});
  doc.patterns.push_back(
      marblewick_doc::pattern::Pattern{"p1", "Dots", 4, 4, painted(rgba, 77)});
  doc.metadata.exif = marblewick_doc::ByteBlock{bytes_of({10})};
  doc.metadata.psd_resources = {{1036, "thumb", {bytes_of({11})}}};
  doc.metadata.psd_global_blocks = {{{'8', 'B', 'I', 'M'}, {'P', 'a', 't', 't'}, {bytes_of({12})}}};
  marblewick_doc::comps::LayerComp comp;
  comp.id = 3;
  comp.name = "Comp";
  comp.states = {{doc.layers[0].id, true, std::pair{1, 2}, std::nullopt}};
  doc.layer_comps = {comp};
  return doc;
}

TEST(ConvertRoundTrip, DocumentLoadsEqualWithKeptIds) {
  const marblewick_doc::Document doc = fixture();
  MemoryStore store;
  const manifest::DocM record = document_m(doc, store);
  Loader loader(store, true);
  const auto loaded = loader.document(record);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_TRUE(loader.keep_ids());
  EXPECT_EQ(*loaded, doc);
  // The tile the two layers share was fetched once and is shared again.
  const auto& first = std::get<marblewick_doc::Raster>(loaded->layers[0].content).surface;
  const auto& second = std::get<marblewick_doc::Raster>(loaded->layers[1].content).surface;
  EXPECT_EQ(first.tile({-1, 2})->serial(), second.tile({-1, 2})->serial());
  // Converting the loaded document gives the same records again.
  MemoryStore again;
  EXPECT_EQ(document_m(*loaded, again), record);
}

}  // namespace
}  // namespace marblewick_format::convert
