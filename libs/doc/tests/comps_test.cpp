// Layer comps (capturing per-layer states, reporting layers that are gone)
// and the artboard record's JSON form.

#include "libs/base/json/entry.hpp"
#include "libs/doc/comps.hpp"
#include "libs/doc/document.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_doc::comps {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_color::blend::BlendMode;
using marblewick_geom::Rect;
using Position = std::optional<std::pair<std::int32_t, std::int32_t>>;

const marblewick_color::PixelFormat kRgba{ColorMode::Rgb, SampleType::U8, true};

Layer group(std::string name, std::vector<Layer> children, std::optional<Artboard> artboard = {}) {
  Group content;
  content.children = std::move(children);
  content.artboard = std::move(artboard);
  return Layer::new_(std::move(name), std::move(content));
}

Layer painted(std::string name, std::int32_t x, std::int32_t y) {
  Layer layer = Layer::raster(std::move(name), kRgba);
  const std::array<float, 4> red{1.0f, 0.0f, 0.0f, 1.0f};
  std::get<Raster>(layer.content).surface.write_pixel(x, y, red);
  return layer;
}

const Artboard kBoard{Rect{100, 0, 300, 200}, BackgroundWhite{}, "Web"};

// Root list, bottom first: [P (pixel at 10, 20), E (no pixels), A (artboard
// at 100, 0) holding [Q (pixel at 5, 5), T (text, not rendered)],
// G (plain group) holding [Adj, F]].
struct Fixture {
  Document doc = Document::new_("doc", 400, 300, ColorMode::Rgb, SampleType::U8);
  LayerId p, e, a, q, t, g, adj, f;

  Fixture() {
    Layer lp = painted("P", 10, 20);
    lp.opacity = 0.5f;
    lp.fill_opacity = 0.25f;
    lp.blend = BlendMode::Multiply;
    lp.effects.enabled = false;
    lp.effects.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(3, std::uint8_t{7});
    Layer le = Layer::raster("E", kRgba);
    Layer lq = painted("Q", 5, 5);
    Layer lt = Layer::new_("T", TextLayer{});
    lt.visible = false;
    Layer ladj = Layer::new_("Adj", adjust::Invert{});
    Layer lf = Layer::new_("F", Fill{});
    p = lp.id, e = le.id, q = lq.id, t = lt.id, adj = ladj.id, f = lf.id;
    std::vector<Layer> board_kids;
    board_kids.push_back(std::move(lq));
    board_kids.push_back(std::move(lt));
    Layer la = group("A", std::move(board_kids), kBoard);
    std::vector<Layer> kids;
    kids.push_back(std::move(ladj));
    kids.push_back(std::move(lf));
    Layer lg = group("G", std::move(kids));
    a = la.id, g = lg.id;
    for (Layer* layer : {&lp, &le, &la, &lg}) doc.insert_above(std::nullopt, std::move(*layer));
  }
};

TEST(Comps, CaptureListsEveryLayerInWalkOrderWithItsPosition) {
  Fixture fx;
  const std::vector<CompLayerState> states = capture_states(fx.doc);
  const std::vector<WalkEntry> walk = fx.doc.walk();
  ASSERT_EQ(states.size(), walk.size());
  for (std::size_t i = 0; i < walk.size(); ++i) EXPECT_EQ(states[i].layer, walk[i].layer->id) << i;

  struct Case {
    LayerId id;
    bool visible;
    Position position;
  };
  const std::vector<Case> cases = {
      {fx.p, true, std::pair{10, 20}},  // one painted pixel
      {fx.e, true, std::nullopt},       // every pixel the default
      {fx.a, true, std::pair{100, 0}},  // the artboard, whatever its children hold
      {fx.q, true, std::pair{5, 5}},
      {fx.t, false, std::nullopt},  // text not rendered yet
      {fx.g, true, std::nullopt},   // a plain group
      {fx.adj, true, std::nullopt},
      {fx.f, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto it = std::ranges::find(states, c.id, &CompLayerState::layer);
    ASSERT_NE(it, states.end()) << c.id.value;
    EXPECT_EQ(it->visible, c.visible) << c.id.value;
    EXPECT_EQ(it->position, c.position) << c.id.value;
    ASSERT_TRUE(it->appearance.has_value());
  }
}

TEST(Comps, CaptureCopiesTheAppearanceWholeSharingPsdData) {
  Fixture fx;
  const std::vector<CompLayerState> states = capture_states(fx.doc);
  const Layer& p = *fx.doc.layer(fx.p);
  const CompLayerState& state = *std::ranges::find(states, fx.p, &CompLayerState::layer);
  const CompAppearance expected{0.5f, 0.25f, BlendMode::Multiply, p.effects};
  EXPECT_EQ(state.appearance, expected);
  EXPECT_EQ(state.appearance->effects.psd_raw.get(), p.effects.psd_raw.get());
}

TEST(Comps, PaintingMovesAnEmptyLayerFromNoPositionToThePixel) {
  Fixture fx;
  auto position_of_e = [&] {
    const auto states = capture_states(fx.doc);
    return std::ranges::find(states, fx.e, &CompLayerState::layer)->position;
  };
  EXPECT_EQ(position_of_e(), std::nullopt);
  const std::array<float, 4> red{1.0f, 0.0f, 0.0f, 1.0f};
  std::get<Raster>(fx.doc.layer_mut(fx.e)->content).surface.write_pixel(10, 20, red);
  EXPECT_EQ(position_of_e(), (Position{std::pair{10, 20}}));
}

TEST(Comps, TextLayerGetsAPositionOnceRendered) {
  Fixture fx;
  marblewick_raster::Surface cache = marblewick_raster::Surface::new_(kRgba);
  const std::array<float, 4> red{1.0f, 0.0f, 0.0f, 1.0f};
  cache.write_pixel(-3, 7, red);
  std::get<TextLayer>(fx.doc.layer_mut(fx.t)->content).cache = std::move(cache);
  const auto states = capture_states(fx.doc);
  EXPECT_EQ(std::ranges::find(states, fx.t, &CompLayerState::layer)->position,
            (Position{std::pair{-3, 7}}));
}

TEST(Comps, EmptyDocumentCapturesNothingAndMissesEveryState) {
  const Document empty = Document::new_("d", 1, 1, ColorMode::Rgb, SampleType::U8);
  EXPECT_TRUE(capture_states(empty).empty());
  LayerComp comp;
  for (std::uint64_t id : {7, 3, 7}) {
    CompLayerState state;
    state.layer = LayerId{id};
    comp.states.push_back(state);
  }
  EXPECT_EQ(comp.missing_layers(empty), (std::vector<LayerId>{LayerId{7}, LayerId{3}, LayerId{7}}));
  EXPECT_TRUE(LayerComp{}.missing_layers(empty).empty());
}

TEST(Comps, MissingLayersKeepStateOrderAndRepeats) {
  Fixture fx;
  LayerComp comp;
  comp.states = capture_states(fx.doc);
  EXPECT_TRUE(comp.missing_layers(fx.doc).empty());

  fx.doc.remove(fx.g);  // takes Adj and F with it
  fx.doc.remove(fx.p);
  comp.states.push_back(comp.states.front());  // P again, at the end
  EXPECT_EQ(comp.missing_layers(fx.doc),
            (std::vector<LayerId>{fx.p, fx.g, fx.adj, fx.f, fx.p}));
}

TEST(Comps, CaptureOfAnUnchangedDocumentEqualsTheEarlierOne) {
  Fixture fx;
  const std::vector<CompLayerState> before = capture_states(fx.doc);
  Layer* p = fx.doc.layer_mut(fx.p);
  p->visible = false;
  p->opacity = 1.0f;
  EXPECT_NE(capture_states(fx.doc), before);
  p->visible = true;
  p->opacity = 0.5f;
  EXPECT_EQ(capture_states(fx.doc), before);
}

// ---- artboard JSON ----

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::error_of;
using marblewick_testing::json::read;

const Color kRed{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};

TEST(Comps, ArtboardGoldenTexts) {
  struct Case {
    Artboard board;
    std::string text;
  };
  const std::vector<Case> cases = {
      {kBoard,
       R"({"rect":{"x0":100,"y0":0,"x1":300,"y1":200},"background":"white","preset":"Web"})"},
      {Artboard{Rect{}, BackgroundBlack{}, ""},
       R"({"rect":{"x0":0,"y0":0,"x1":0,"y1":0},"background":"black","preset":""})"},
      {Artboard{Rect{-5, -6, 7, 8}, BackgroundTransparent{}, "A4"},
       R"({"rect":{"x0":-5,"y0":-6,"x1":7,"y1":8},"background":"transparent","preset":"A4"})"},
      {Artboard{Rect{0, 0, 1, 1}, BackgroundCustom{kRed}, ""},
       R"({"rect":{"x0":0,"y0":0,"x1":1,"y1":1},"background":{"custom":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0}},"preset":""})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compact(c.board), c.text);
    EXPECT_EQ(read<Artboard>(c.text), c.board) << c.text;
    EXPECT_EQ(json::read<Artboard>(json::to_value(c.board)), c.board) << c.text;
  }
  EXPECT_EQ(compact(ArtboardBackground{BackgroundTransparent{}}),
            R"("transparent")");
}

TEST(Comps, ArtboardReadForms) {
  const std::string rect = R"({"x0":100,"y0":0,"x1":300,"y1":200})";
  struct Case {
    std::string text;
    Artboard expected;
  };
  const std::vector<Case> cases = {
      {R"({"background":"white","rect":)" + rect + R"(,"preset":"Web","other":1})", kBoard},
      {R"({"rect":)" + rect + R"(,"background":0})", Artboard{kBoard.rect, BackgroundWhite{}, ""}},
      {"[" + rect + R"(,"white","Web"])", kBoard},
      {"[" + rect + R"(,2])", Artboard{kBoard.rect, BackgroundTransparent{}, ""}},
      {"[" + rect + R"(,{"custom":["Rgb",[1,0,0,0],1]}])",
       Artboard{kBoard.rect, BackgroundCustom{kRed}, ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read<Artboard>(c.text), c.expected) << c.text;
  }
  const std::vector<std::pair<std::string, ArtboardBackground>> backgrounds = {
      {"0", BackgroundWhite{}},  {"1", BackgroundBlack{}},
      {"2", BackgroundTransparent{}}, {R"("black")", BackgroundBlack{}},
      {R"({"custom":{"mode":"Rgb","c":[1,0,0,0],"alpha":1}})", BackgroundCustom{kRed}},
  };
  for (const auto& [text, expected] : backgrounds) {
    EXPECT_EQ(read<ArtboardBackground>(text), expected) << text;
  }
}

TEST(Comps, ArtboardReadErrors) {
  const std::string rect = R"({"x0":100,"y0":0,"x1":300,"y1":200})";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"background":"white"})", "missing field `rect`"},
      {R"({"rect":)" + rect + "}", "missing field `background`"},
      {"[" + rect + "]", "invalid length 1, expected struct Artboard with 3 elements"},
      {"[]", "invalid length 0, expected struct Artboard with 3 elements"},
      {"[" + rect + R"(,"white","",1])", "invalid length 4, expected fewer elements in array"},
      {R"("white")", "invalid type: string \"white\", expected struct Artboard"},
      {"7", "invalid type: integer `7`, expected struct Artboard"},
      {"null", "invalid type: null, expected struct Artboard"},
      {R"({"rect":)" + rect + R"(,"background":4})",
       "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"rect":)" + rect + R"(,"background":"grey"})",
       "unknown variant `grey`, expected one of `white`, `black`, `transparent`, `custom`"},
      {R"({"rect":)" + rect + R"(,"background":"white","preset":3})",
       "invalid type: integer `3`, expected a string"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of<Artboard>(text), message) << text;
  const std::vector<std::pair<std::string, std::string>> backgrounds = {
      {"4", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {"18446744073709551615",
       "invalid value: integer `18446744073709551615`, expected variant index 0 <= i < 4"},
      {"-1", "invalid type: integer `-1`, expected variant identifier"},
      {"3", "invalid type: unit variant, expected newtype variant"},  // custom needs its colour
      {R"("Custom")",
       "unknown variant `Custom`, expected one of `white`, `black`, `transparent`, `custom`"},
  };
  for (const auto& [text, message] : backgrounds) {
    EXPECT_EQ(error_of<ArtboardBackground>(text), message) << text;
  }
}

TEST(Comps, ArtboardNumbersWalkInWrittenOrder) {
  std::vector<std::string> paths;
  const Artboard board{Rect{1, 2, 3, 4}, BackgroundCustom{kRed}, ""};
  const auto visit = [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
    paths.emplace_back(path);
    return std::nullopt;
  };
  EXPECT_EQ(json::walk_numbers(board, visit), std::nullopt);
  EXPECT_EQ(paths, (std::vector<std::string>{"rect.x0", "rect.y0", "rect.x1", "rect.y1",
                                             "background.custom.c[0]", "background.custom.c[1]",
                                             "background.custom.c[2]", "background.custom.c[3]",
                                             "background.custom.alpha"}));
}

}  // namespace
}  // namespace marblewick_doc::comps
