#include "libs/compose/layer_identity.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "libs/compose/key_hash.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose::layer_identity {
namespace {

using marblewick_base::SipHasher13;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::Layer;
using marblewick_geom::TileCoord;
using marblewick_raster::SharedTile;
using marblewick_raster::Surface;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::uint64_t key_of(const Layer& layer) {
  SipHasher13 h;
  layer_identity(layer, h);
  return h.finish();
}

Surface with_pixel(const PixelFormat& format, std::int32_t x, std::int32_t y, float v) {
  Surface s = Surface::new_(format);
  const std::vector<float> px(format.samples(), v);
  s.write_pixel(x, y, px);
  return s;
}

// ---- Surface fingerprints --------------------------------------------------------------

// The digest spelt out byte by byte: mode 3 and sample 0 as 8 bytes each,
// alpha 1, the four zero samples, then the tile sum.
std::uint64_t expected_fp(std::uint64_t tile_sum) {
  SipHasher13 h;
  key_hash::put_u64(h, 3);
  key_hash::put_u64(h, 0);
  key_hash::put_u8(h, 1);
  for (int i = 0; i < 4; ++i) key_hash::put_u32(h, 0);
  key_hash::put_u64(h, tile_sum);
  return h.finish();
}

TEST(SurfaceFingerprint, HashesFormatDefaultAndTileSumExactly) {
  EXPECT_EQ(surface_fp(Surface::new_(kRgba8)), expected_fp(0));

  const Surface s = with_pixel(kRgba8, 256 * 2 + 3, 256 * 5 + 1, 1.0f);  // tile (2, 5)
  const std::uint64_t serial = s.tiles().begin()->second.serial();
  const std::uint64_t z = serial ^ ((std::uint64_t{2} << 40) | (std::uint64_t{5} << 8));
  const std::uint64_t b = z * 0x9E3779B97F4A7C15ULL;
  EXPECT_EQ(surface_fp(s), expected_fp(1 + (b ^ (b >> 29))));

  // A negative column enters as its unsigned 32-bit value.
  const Surface neg = with_pixel(kRgba8, -1, 0, 1.0f);
  const std::uint64_t ns = neg.tiles().begin()->second.serial();
  const std::uint64_t nz = ns ^ (std::uint64_t{0xFFFFFFFFu} << 40);
  const std::uint64_t nb = nz * 0x9E3779B97F4A7C15ULL;
  EXPECT_EQ(surface_fp(neg), expected_fp(1 + (nb ^ (nb >> 29))));
}

TEST(SurfaceFingerprint, ChangesWithFormatDefaultAndTilesButNotWithSharing) {
  const Surface a = with_pixel(kRgba8, 10, 300, 0.5f);  // tile (0, 1)
  Surface copy = a;
  EXPECT_EQ(surface_fp(copy), surface_fp(a));

  copy.write_pixel(11, 300, std::vector<float>{1, 1, 1, 1});
  EXPECT_NE(surface_fp(copy), surface_fp(a));
  // The first surface's shared tile put back: equal again.
  copy.put_tile({0, 1}, a.tiles().begin()->second);
  EXPECT_EQ(surface_fp(copy), surface_fp(a));

  // The same tile moved from (0, 1) to (1, 0).
  Surface moved = Surface::new_(kRgba8);
  moved.put_tile({1, 0}, a.tiles().begin()->second);
  EXPECT_NE(surface_fp(moved), surface_fp(a));

  const std::array<float, 4> grey{0.5f, 0.5f, 0.5f, 1.0f};
  EXPECT_NE(surface_fp(Surface::with_default(kRgba8, grey)), surface_fp(Surface::new_(kRgba8)));
  EXPECT_NE(surface_fp(Surface::new_({ColorMode::Rgb, SampleType::U16, true})),
            surface_fp(Surface::new_(kRgba8)));
  EXPECT_NE(surface_fp(Surface::new_({ColorMode::Rgb, SampleType::U8, false})),
            surface_fp(Surface::new_(kRgba8)));
}

TEST(SurfaceFingerprint, VisitsEveryStoredTileOnceInMapOrder) {
  Surface s = with_pixel(kRgba8, 0, 0, 1.0f);
  s.write_pixel(300, 0, std::vector<float>{1, 1, 1, 1});
  s.write_pixel(0, 300, std::vector<float>{1, 1, 1, 1});
  std::vector<std::uint64_t> seen;
  surface_fp(s, [&](const SharedTile& tile) { seen.push_back(tile.serial()); });
  std::vector<std::uint64_t> expected;
  for (const auto& [pos, tile] : s.tiles()) expected.push_back(tile.serial());
  EXPECT_EQ(seen, expected);
}

// ---- Layer identity stream -------------------------------------------------------------

marblewick_doc::vector::VectorMask square_mask() {
  marblewick_doc::vector::VectorMask vm;
  marblewick_doc::vector::Subpath sp;
  for (const auto& [x, y] :
       std::array<std::pair<double, double>, 4>{{{1, 1}, {9, 1}, {9, 9}, {1, 9}}}) {
    sp.knots.push_back({{x, y}, {x, y}, {x, y}, false});
  }
  sp.closed = true;
  vm.path.subpaths.push_back(sp);
  return vm;
}

// A raster layer with a tile, a pixel mask and a vector mask.
Layer full_layer() {
  Layer layer = Layer::new_("base", marblewick_doc::Raster{with_pixel(kRgba8, 5, 5, 0.5f)});
  marblewick_doc::LayerMask mask = marblewick_doc::LayerMask::reveal_all();
  mask.surface = with_pixel(kGray8, 3, 3, 0.25f);
  layer.mask = mask;
  layer.vector_mask = square_mask();
  return layer;
}

TEST(LayerIdentity, TheStreamOfAPlainRasterLayerByteForByte) {
  Layer layer = Layer::raster("plain", kRgba8);
  layer.fill_opacity = 0.5f;
  layer.blend_if.set(0, {{{{10, 20}, {200, 255}}, {}}});

  SipHasher13 expected;
  key_hash::put_u64(expected, layer.id.value);
  key_hash::put_u32(expected, std::bit_cast<std::uint32_t>(0.5f));
  key_hash::put_u64(expected, surface_fp(std::get<marblewick_doc::Raster>(layer.content).surface));
  key_hash::put_text(expected, "{enabled:true,items:[],reference:null}");
  key_hash::put_u64(expected, 0);  // knockout None
  for (const std::uint8_t flag : {0, 1, 1, 0, 0}) key_hash::put_u8(expected, flag);
  key_hash::put_u64(expected, 1);  // one blend-if entry, its 8-bit levels widened
  for (const std::uint16_t level : {10, 20, 200, 255, 0, 0, 255, 255}) {
    key_hash::put_u16(expected, level);
  }
  key_hash::put_u8(expected, 0xFE);
  EXPECT_EQ(key_of(layer), expected.finish());
}

TEST(LayerIdentity, WhichChangesAlterTheKey) {
  using Edit = std::function<void(Layer&)>;
  struct Case {
    const char* what;
    Edit edit;
    bool changes;
  };
  const std::vector<Case> cases = {
      // The layer's own placement in its parent is not part of its identity.
      {"opacity", [](Layer& l) { l.opacity = 0.5f; }, false},
      {"blend", [](Layer& l) { l.blend = marblewick_color::blend::BlendMode::Multiply; }, false},
      {"visible", [](Layer& l) { l.visible = false; }, false},
      {"clipped", [](Layer& l) { l.clipped = true; }, false},
      {"name", [](Layer& l) { l.name = "other"; }, false},
      {"label", [](Layer& l) { l.label = marblewick_doc::LabelColor::Red; }, false},
      {"surface copied by sharing",
       [](Layer& l) {
         auto& raster = std::get<marblewick_doc::Raster>(l.content);
         Surface copy = Surface::new_(kRgba8);
         for (const auto& [pos, tile] : raster.surface.tiles()) copy.put_tile(pos, tile);
         raster.surface = copy;
       },
       false},
      {"neutral blend-if entry", [](Layer& l) { l.blend_if.ranges.push_back({}); }, false},
      // Everything else is.
      {"id", [](Layer& l) { l.id.value += 1; }, true},
      {"fill opacity", [](Layer& l) { l.fill_opacity = 0.5f; }, true},
      {"pixel written",
       [](Layer& l) {
         std::get<marblewick_doc::Raster>(l.content).surface.write_pixel(
             5, 5, std::vector<float>{1, 1, 1, 1});
       },
       true},
      {"tile added",
       [](Layer& l) {
         std::get<marblewick_doc::Raster>(l.content).surface.write_pixel(
             900, 5, std::vector<float>{0, 0, 0, 0});
       },
       true},
      {"mask pixel", [](Layer& l) { l.mask->surface.write_pixel(3, 3, std::vector<float>{1}); },
       true},
      {"mask enabled", [](Layer& l) { l.mask->enabled = false; }, true},
      {"mask density", [](Layer& l) { l.mask->density = 0.5f; }, true},
      {"mask feather", [](Layer& l) { l.mask->feather = 2.0f; }, true},
      {"mask linked", [](Layer& l) { l.mask->linked = false; }, false},
      {"mask removed", [](Layer& l) { l.mask.reset(); }, true},
      {"vector density", [](Layer& l) { l.vector_mask->density = 0.5f; }, true},
      {"vector knot", [](Layer& l) { l.vector_mask->path.subpaths[0].knots[0].anchor.x = 1.5; },
       true},
      {"vector feather NaN", [](Layer& l) { l.vector_mask->feather = kNaN; }, true},
      {"vector removed", [](Layer& l) { l.vector_mask.reset(); }, true},
      {"effects off", [](Layer& l) { l.effects.enabled = false; }, true},
      {"effects reference",
       [](Layer& l) {
         l.effects.reference = std::pair{0.0, 0.0};
       },
       true},
      {"knockout", [](Layer& l) { l.advanced.knockout = marblewick_doc::advanced::Knockout::Deep; },
       true},
      {"blend interior", [](Layer& l) { l.advanced.blend_interior = true; }, true},
      {"blend clipped", [](Layer& l) { l.advanced.blend_clipped = false; }, true},
      {"transparency shapes", [](Layer& l) { l.advanced.transparency_shapes = false; }, true},
      {"mask hides effects", [](Layer& l) { l.advanced.layer_mask_hides_effects = true; }, true},
      {"vector hides effects", [](Layer& l) { l.advanced.vector_mask_hides_effects = true; }, true},
      {"blend-if black",
       [](Layer& l) {
         l.blend_if.set(0, {{{{10, 10}, {255, 255}}, {}}});
       },
       true},
      {"blend-if split white",
       [](Layer& l) {
         l.blend_if.set(2, {{{}, {{0, 0}, {200, 255}}}});
       },
       true},
  };
  const Layer base = full_layer();
  const std::uint64_t base_key = key_of(base);
  EXPECT_EQ(key_of(base), base_key);
  for (const Case& c : cases) {
    Layer changed = base;
    c.edit(changed);
    EXPECT_EQ(key_of(changed) != base_key, c.changes) << c.what;
  }
}

TEST(LayerIdentity, NonFiniteNumbersAreToldApart) {
  std::vector<std::uint64_t> keys;
  for (const float feather : {kNaN, kInf, -kInf, 0.0f}) {
    Layer layer = full_layer();
    layer.vector_mask->feather = feather;
    layer.id.value = 1;
    keys.push_back(key_of(layer));
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
  }
  Layer a = full_layer();
  a.effects.reference = std::pair{std::nan(""), 0.0};
  Layer b = a;
  b.effects.reference = std::pair{std::numeric_limits<double>::infinity(), 0.0};
  EXPECT_NE(key_of(a), key_of(b));
}

TEST(LayerIdentity, AGroupKeyHoldsItsChildrensPlacement) {
  const Layer child = full_layer();
  const Layer group = Layer::new_("g", marblewick_doc::Group{{child}, std::nullopt, false});
  const std::uint64_t key = key_of(group);
  struct Case {
    const char* what;
    std::function<void(Layer&)> edit;
  };
  const Case cases[] = {
      {"child opacity", [](Layer& c) { c.opacity = 0.5f; }},
      {"child blend", [](Layer& c) { c.blend = marblewick_color::blend::BlendMode::Screen; }},
      {"child hidden", [](Layer& c) { c.visible = false; }},
      {"child clipped", [](Layer& c) { c.clipped = true; }},
      {"child pixels", [](Layer& c) { c.mask->density = 0.25f; }},
  };
  for (const Case& c : cases) {
    Layer changed = group;
    c.edit(changed.children_mut()->front());
    EXPECT_NE(key_of(changed), key) << c.what;
  }
  Layer artboard = group;
  std::get<marblewick_doc::Group>(artboard.content).artboard = marblewick_doc::comps::Artboard{};
  EXPECT_NE(key_of(artboard), key);
  Layer expanded = group;
  std::get<marblewick_doc::Group>(expanded.content).expanded = true;
  EXPECT_EQ(key_of(expanded), key);
}

TEST(LayerIdentity, FillCacheCountsOnlyWhileItMatchesTheFill) {
  const marblewick_doc::Fill red{marblewick_doc::Fill::Solid{{ColorMode::Rgb, {1, 0, 0, 0}, 1}}};
  const marblewick_doc::Fill blue{marblewick_doc::Fill::Solid{{ColorMode::Rgb, {0, 0, 1, 0}, 1}}};
  Layer plain = Layer::new_("fill", red);
  const std::uint64_t key = key_of(plain);

  Layer stale = plain;
  stale.fill_cache = marblewick_doc::FillCache{blue, with_pixel(kRgba8, 0, 0, 1.0f)};
  EXPECT_EQ(key_of(stale), key);

  Layer fresh = plain;
  fresh.fill_cache = marblewick_doc::FillCache{red, with_pixel(kRgba8, 0, 0, 1.0f)};
  EXPECT_NE(key_of(fresh), key);

  Layer recoloured = plain;
  recoloured.content = blue;
  EXPECT_NE(key_of(recoloured), key);
}

TEST(LayerIdentity, RenderedCachesEnterByFingerprintOrZero) {
  marblewick_doc::vector::ShapeLayer shape;
  Layer bare = Layer::new_("shape", shape);
  Layer cached = bare;
  std::get<marblewick_doc::vector::ShapeLayer>(cached.content).cache =
      with_pixel(kRgba8, 1, 1, 1.0f);
  EXPECT_NE(key_of(cached), key_of(bare));

  std::vector<std::uint64_t> visited;
  SipHasher13 h;
  layer_identity(cached, h, [&](const SharedTile& t) { visited.push_back(t.serial()); });
  EXPECT_EQ(visited.size(), 1u);
}

TEST(LayerIdentity, TheVisitorSeesTheTilesOfEveryFingerprintedSurface) {
  const Layer layer = full_layer();  // one content tile, one mask tile
  const Layer group = Layer::new_("g", marblewick_doc::Group{{layer, layer}, std::nullopt, false});
  std::size_t count = 0;
  SipHasher13 h;
  layer_identity(group, h, [&](const SharedTile&) { ++count; });
  EXPECT_EQ(count, 4u);
}

}  // namespace
}  // namespace marblewick_compose::layer_identity
