#include "libs/engine/commands/registry.hpp"
#include "libs/engine/dispatch_hooks.hpp"
#include "libs/engine/session.hpp"
#include "libs/testing/engine/layer_tree.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

#include "libs/base/json/free_value_json.hpp"
#include "libs/base/panic.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace marblewick_engine {
namespace {

using commands::CommandSpec;
using nlohmann::json;
using marblewick_testing::engine::id_of;
using marblewick_testing::engine::layer_tree;

json last_params;
int runs = 0;

std::expected<json, EngineError> echo(Session&, const json& params) {
  ++runs;
  last_params = params;
  return json{{"ok", true}};
}
std::expected<json, EngineError> panics(Session&, const json&) { MW_PANIC("boom"); }
std::expected<json, EngineError> scratch_fails(Session&, const json&) {
  throw zelvo_scratch::ScratchFailure(zelvo_scratch::Error::io("unreadable"),
                                      std::source_location::current());
}
std::expected<json, EngineError> missing_layer(Session&, const json&) {
  return std::unexpected(EngineError::no_such_layer(LayerId{999999}));
}
std::expected<json, EngineError> nested(Session& s, const json&) {
  for (int i = 0; i < 3; ++i) (void)s.dispatch("test.echo", json::object(), false);
  return json();
}
std::expected<json, EngineError> opacity(Session& s, const json& params) {
  return s.edit("Opacity Change", [&](EditCtx& ctx) -> std::expected<json, EngineError> {
    if (!ctx.active_layer) return std::unexpected(EngineError::message("no active layer"));
    ctx.doc.layer_mut(*ctx.active_layer)->opacity = params.value("opacity", 0.5f);
    return json();
  });
}
std::optional<std::string> needs_layer(const Session& s) {
  const DocState* d = s.active_doc();
  if (d == nullptr) return "no document open";
  if (!d->active_layer) return "no active layer";
  if (d->doc->layer(*d->active_layer)->name == "Locked") return "the layer is locked";
  return std::nullopt;
}

std::vector<CommandSpec> rows() {
  return {
      {.id = "test.echo", .label = "Echo", .params = "{\"layer\":id?}", .run = &echo,
       .replayable = true},
      {.id = "test.panic", .label = "Panic", .run = &panics, .replayable = true},
      {.id = "test.scratch", .label = "Scratch", .run = &scratch_fails},
      {.id = "test.missing", .label = "Missing", .run = &missing_layer},
      {.id = "test.nested", .label = "Nested", .run = &nested, .replayable = true},
      {.id = "test.opacity", .label = "Opacity", .params = "{\"layer\":id?}", .enabled = &needs_layer,
       .run = &opacity, .replayable = true},
      {.id = "image.adjustments.levels", .label = "Levels", .run = &echo, .replayable = true},
      {.id = "paint.stroke", .label = "Brush", .run = &echo, .replayable = true},
      {.id = "filter.lastFilter", .label = "Last Filter", .run = &echo, .replayable = true},
      {.id = "filter.blur.gaussianBlur", .label = "Gaussian Blur", .run = &echo, .replayable = true},
  };
}

class Dispatch : public ::testing::Test {
 protected:
  commands::ScopedRegistry registry{rows()};
  Session s;
  void SetUp() override {
    runs = 0;
    last_params = json();
  }
  std::string error(std::string_view id, json params) {
    DispatchResult r = s.dispatch(id, std::move(params), false);
    EXPECT_FALSE(r) << id;
    return r ? std::string() : r.error().text();
  }
};

TEST_F(Dispatch, UnknownIdFirstThenParamsShape) {
  EXPECT_EQ(error("no.such", json(5)), "unknown command `no.such`");
  for (const json& bad : {json(5), json("x"), json::array({1}), json(true)}) {
    EXPECT_EQ(error("test.echo", bad), "invalid parameters for `test.echo`: params must be a JSON object");
  }
  EXPECT_TRUE(s.dispatch("test.echo", json(), false));
  EXPECT_EQ(runs, 1);
}

TEST_F(Dispatch, PanicIsAnInternalErrorAndJournalsNothing) {
  EXPECT_EQ(error("test.panic", json::object()),
            "`test.panic` failed with an internal error (logged); the document is unchanged");
  EXPECT_TRUE(s.journal.empty());
  EXPECT_THROW((void)s.dispatch("test.scratch", json::object(), false), zelvo_scratch::ScratchFailure);
  EXPECT_FALSE(s.coalesce_key.has_value());
}

TEST_F(Dispatch, NestedDispatchesJournalOnce) {
  ASSERT_TRUE(s.dispatch("test.nested", json::object(), false));
  ASSERT_EQ(s.journal.size(), 1u);
  EXPECT_EQ(s.journal[0].id, "test.nested");
  EXPECT_EQ(runs, 3);
}

TEST_F(Dispatch, AdjustmentsGetTheirKind) {
  ASSERT_TRUE(s.dispatch("image.adjustments.levels", json(), false));
  EXPECT_EQ(last_params, (json{{"__kind", "levels"}}));
}

TEST_F(Dispatch, LastFilterRunsTheRecordedFilter) {
  ScopedHook guard(hooks::last_filter, +[](const Session&) -> std::optional<RecordedCommand> {
    return RecordedCommand{"filter.blur.gaussianBlur",
                           marblewick_base::json::make_free_value(json{{"radius", 4}})};
  });
  ASSERT_TRUE(s.dispatch("filter.lastFilter", json(), false));
  EXPECT_EQ(last_params, (json{{"radius", 4}}));
  ASSERT_EQ(s.journal.size(), 1u);
  EXPECT_EQ(s.journal[0].id, "filter.blur.gaussianBlur");
}

TEST_F(Dispatch, CommandHookAnswersFirst) {
  struct Hook : CommandHook {
    std::optional<CommandResult> intercept(std::string_view id, const json&) override {
      if (id == "test.echo") return CommandResult(json("hooked"));
      return std::nullopt;
    }
  };
  s.command_hook = std::make_shared<Hook>();
  DispatchResult r = s.dispatch("test.echo", json(), false);
  ASSERT_TRUE(r);
  EXPECT_EQ(std::get<json>(*r), "hooked");
  EXPECT_EQ(runs, 0);
}

TEST_F(Dispatch, MissingLayerIsExplained) {
  s.add_document(layer_tree("A"), std::nullopt);
  const std::string text = error("test.missing", json());
  EXPECT_EQ(text.rfind("no such layer 999999; the document's layers are ", 0), 0u) << text;
}

TEST_F(Dispatch, HiddenTargetRefused) {
  s.add_document(layer_tree("A G[hidden]{ B } C"), std::nullopt);
  const Document& doc = *s.active_doc()->doc;
  EXPECT_EQ(error("paint.stroke", json{{"layer", id_of(doc, "B").value}}),
            "Could not complete your request because the target layer is hidden.");
  EXPECT_TRUE(s.dispatch("paint.stroke", json{{"layer", id_of(doc, "A").value}}, false));
}

TEST_F(Dispatch, NamedLayerAdmittedAsIfActive) {
  s.add_document(layer_tree("Locked Free"), std::nullopt);
  DocState& d = *s.active_doc();
  const LayerId locked = id_of(*d.doc, "Locked");
  const LayerId free = id_of(*d.doc, "Free");
  EXPECT_EQ(error("test.opacity", json{{"layer", locked.value}}),
            "command `test.opacity` is not available right now: the layer is locked");
  EXPECT_EQ(d.active_layer, free);
  ASSERT_TRUE(s.select_layer(locked));
  EXPECT_TRUE(s.dispatch("test.opacity", json{{"layer", free.value}}, false));
  EXPECT_EQ(s.active_doc()->active_layer, locked);
}

TEST_F(Dispatch, EditStepsCoalesceAndUndo) {
  s.add_document(layer_tree("A B"), std::nullopt);
  const DocPtr open = s.active_doc()->doc;
  ASSERT_TRUE(s.dispatch("test.opacity", json{{"opacity", 0.5}, {"coalesce", "drag"}}, false));
  ASSERT_TRUE(s.dispatch("test.opacity", json{{"opacity", 0.25}, {"coalesce", "drag"}}, false));
  DocState& d = *s.active_doc();
  EXPECT_EQ(d.history.entries(), (std::vector<std::string>{"Open", "Opacity Change"}));
  EXPECT_EQ(d.revision, 3u);
  EXPECT_TRUE(d.dirty());
  ASSERT_TRUE(s.dispatch("test.opacity", json{{"opacity", 0.75}, {"coalesce", "other"}}, false));
  EXPECT_EQ(d.history.entries().size(), 3u);

  ASSERT_TRUE(s.undo());
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(d.doc, open);
  EXPECT_EQ(d.revision, 6u);
  EXPECT_TRUE(d.dirty());
  EXPECT_FALSE(s.undo());
  ASSERT_TRUE(s.redo());
  EXPECT_FLOAT_EQ(d.doc->layers[1].opacity, 0.25f);
  // After an undo the same key starts a new state.
  ASSERT_TRUE(s.dispatch("test.opacity", json{{"opacity", 0.1}, {"coalesce", "drag"}}, false));
  EXPECT_EQ(d.history.entries().size(), 3u);
}

TEST_F(Dispatch, FailedEditChangesNothing) {
  s.add_document(layer_tree(""), std::nullopt);
  const DocPtr before = s.active_doc()->doc;
  EXPECT_EQ(error("test.opacity", json::object()),
            "command `test.opacity` is not available right now: no active layer");
  auto r = s.edit("x", [](EditCtx&) -> std::expected<int, EngineError> {
    return std::unexpected(EngineError::cancelled());
  });
  EXPECT_FALSE(r);
  EXPECT_EQ(s.active_doc()->doc, before);
  EXPECT_EQ(s.active_doc()->revision, 1u);
  EXPECT_EQ(s.active_doc()->history.entries().size(), 1u);
}

TEST_F(Dispatch, SelectionOnlyEditKeepsCleanAndDamage) {
  s.add_document(layer_tree("A B"), std::nullopt);
  auto r = s.edit("Select All", [](EditCtx& ctx) -> std::expected<int, EngineError> {
    ctx.doc.selection = marblewick_raster::Surface::new_(
        marblewick_color::PixelFormat{marblewick_color::ColorMode::Grayscale,
                                      marblewick_color::SampleType::U8, false});
    return 1;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 1);
  const DocState& d = *s.active_doc();
  EXPECT_FALSE(d.dirty());
  EXPECT_EQ(d.revision, 2u);
  ASSERT_TRUE(d.damage.has_value());
  EXPECT_TRUE(d.damage->is_empty());

  // Reordering layers cannot be bounded.
  ASSERT_TRUE(s.edit("Move", [](EditCtx& ctx) -> std::expected<int, EngineError> {
    std::swap(ctx.doc.layers[0], ctx.doc.layers[1]);
    return 0;
  }));
  EXPECT_FALSE(s.active_doc()->damage.has_value());
}

TEST_F(Dispatch, SamplersLeavingTheCanvasAreDropped) {
  s.add_document(layer_tree("A"), std::nullopt);
  s.active_doc()->samplers = {{10, 10}, {63.5, 3}, {1, 1}};
  s.pending_sampler_geometry = symmetry_cmds::Affine{1, 0, 0, 1, -1.5, 0};
  ASSERT_TRUE(s.edit("Crop", [](EditCtx&) -> std::expected<int, EngineError> { return 0; }));
  EXPECT_EQ(s.active_doc()->samplers, (std::vector<std::array<double, 2>>{{8.5, 10}, {62, 3}}));
  EXPECT_EQ(s.samplers_dropped, 1u);
}

}  // namespace
}  // namespace marblewick_engine
