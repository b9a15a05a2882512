#include "libs/engine/commands/list.hpp"
#include "libs/engine/commands/registry.hpp"
#include "libs/engine/session.hpp"

#include "engine_family_folders.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace marblewick_engine::commands {
namespace {

std::optional<std::string> no_document(const Session&) { return "no document open"; }
std::optional<std::string> nothing_to_undo(const Session&) { return "nothing to undo"; }

constexpr std::string_view MENU[] = {"Layer", "New"};

TEST(Families, FrozenTable) {
  EXPECT_EQ(FAMILIES.size(), 111u);
  std::size_t rows = 0;
  for (std::size_t i = 0; i < FAMILIES.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(FAMILIES[i].id), i + 1);
    rows += FAMILIES[i].rows;
  }
  EXPECT_EQ(rows, 843u);
  EXPECT_EQ(rows + CORE_ROWS + ADJUSTMENT_ROWS, 927u);
  EXPECT_EQ(family_info(FamilyId::layer_style).module, "layer_style");
  EXPECT_EQ(family_info(FamilyId::actions_cmds).rows, 10u);
  EXPECT_EQ(family_info(FamilyId::channel_cmds).rows, 28u);
}

// Exactly the family folders that hold rows registered, each once and with
// its frozen number of rows.
TEST(Families, RegisteredAreTheFoldersWithRows) {
  std::set<std::string_view> folders;
  for (std::string_view f : ENGINE_FAMILY_FOLDERS) {
    if (!f.empty()) folders.insert(f);
  }
  std::set<std::string_view> registered;
  for (FamilyId id : registered_families()) {
    registered.insert(family_info(id).module);
    EXPECT_EQ(family_rows(id).size(), family_info(id).rows) << family_info(id).module;
  }
  EXPECT_EQ(registered, folders);
  EXPECT_TRUE(detail::duplicate_registrations().empty());
}

TEST(Registry, OrderAndLookup) {
  const Registry table = Registry::from({
      {.id = "file.new", .label = "New…"},
      {.id = "a.b", .label = "first"},
      {.id = "a.b", .label = "second"},
      {.id = "z.last", .label = "Last"},
  });
  ASSERT_EQ(table.entries.size(), 4u);
  EXPECT_EQ(table.find("a.b")->label, "first");
  EXPECT_EQ(table.find("file.new"), &table.entries[0]);
  EXPECT_EQ(table.find("z.last"), &table.entries[3]);
  for (const char* id : {"", "File.new", "file.new ", "a"}) EXPECT_EQ(table.find(id), nullptr) << id;
  EXPECT_EQ(Registry::from({}).find("file.new"), nullptr);
}

TEST(Registry, BuildKeepsTableOrder) {
  const std::vector<CommandSpec> entries = build();
  std::size_t at = core_rows().size() + adjustment_rows().size();
  for (const FamilyInfo& info : FAMILIES) {
    for (const CommandSpec& row : family_rows(info.id)) {
      ASSERT_LT(at, entries.size());
      EXPECT_EQ(entries[at++].id, row.id);
    }
  }
  EXPECT_EQ(at, entries.size());
  EXPECT_EQ(&registry(), &registry());
}

TEST(ListEntry, Keys) {
  Session s;
  const CommandSpec plain{.id = "layer.new.layer",
                          .label = "New Layer…",
                          .menu = MENU,
                          .params = "{\"name\":str?} → {layer}",
                          .shortcut = "Cmd+Shift+N"};
  EXPECT_EQ(list_entry(s, plain, std::nullopt), nlohmann::json::parse(R"({
      "disabledReason": null, "enabled": true, "id": "layer.new.layer",
      "label": "New Layer…", "menu": ["Layer", "New"], "needsDocument": false,
      "params": "{\"name\":str?} → {layer}", "shortcut": "Cmd+Shift+N"})"));

  const CommandSpec bare{.id = "select.rect", .label = "Rectangular Marquee"};
  const nlohmann::json rect = list_entry(s, bare, std::nullopt);
  EXPECT_EQ(rect["menu"], nlohmann::json::array());
  EXPECT_TRUE(rect["shortcut"].is_null());
  EXPECT_EQ(rect["keywords"],
            "Rectangular Marquee, Elliptical Marquee (\"ellipse\":true), ellipse, oval, circle, "
            "Single Row/Column Marquee (\"line\")");
  EXPECT_FALSE(list_entry(s, plain, std::nullopt).contains("keywords"));
}

TEST(ListEntry, NeedsDocument) {
  Session s;
  const CommandSpec close{.id = "file.close", .label = "Close", .enabled = &no_document};
  const CommandSpec undo{.id = "edit.undo", .label = "Undo", .enabled = &nothing_to_undo};
  auto needs = [&](const CommandSpec& spec) {
    const nlohmann::json e = list_entry(s, spec, spec.enabled(s));
    EXPECT_FALSE(e["enabled"].get<bool>());
    EXPECT_EQ(e["disabledReason"], *spec.enabled(s));
    return e["needsDocument"].get<bool>();
  };
  EXPECT_TRUE(needs(close));
  EXPECT_FALSE(needs(undo));
  for (const char* reason : {"no active document here", "no open document"}) {
    EXPECT_TRUE(list_entry(s, undo, std::string(reason))["needsDocument"]) << reason;
  }
  // With a document active the reason no longer asks for one.
  s.add_document(marblewick_doc::Document::new_("D", 8, 8, marblewick_color::ColorMode::Rgb,
                                                marblewick_color::SampleType::U8),
                 std::nullopt);
  EXPECT_FALSE(needs(close));
}

TEST(Intern, KeepsTexts) {
  std::vector<std::string_view> views;
  for (int i = 0; i < 1000; ++i) views.push_back(intern("id." + std::to_string(i)));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(views[i], "id." + std::to_string(i));
}

}  // namespace
}  // namespace marblewick_engine::commands
