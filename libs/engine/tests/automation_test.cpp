#include "libs/engine/automation.hpp"
#include "libs/engine/commands/registry.hpp"
#include "libs/engine/session.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace marblewick_engine::automation {
namespace {

namespace fs = std::filesystem;
using commands::Access;
using commands::CommandSpec;
using commands::PathParam;
using nlohmann::json;

std::expected<json, EngineError> ok(Session&, const json&) { return json("ran"); }

constexpr std::string_view WORKING[] = {"working"};
constexpr PathParam READ_KEYS[] = {{"file", WORKING}};
constexpr PathParam WRITE_KEYS[] = {{"path"}};

class Gate : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("mw-gate-" + std::to_string(::getpid()));
  fs::path root = dir / "granted";
  commands::ScopedRegistry registry{{
      {.id = "test.read", .label = "Read", .run = &ok, .access = commands::reads_files(READ_KEYS)},
      {.id = "test.write", .label = "Write", .run = &ok, .access = commands::writes_files(WRITE_KEYS)},
      {.id = "test.exec", .label = "Exec", .run = &ok, .access = commands::runs_programs()},
      {.id = "test.loose", .label = "Loose", .run = &ok},
      {.id = "test.pure", .label = "Pure", .run = &ok, .access = commands::IN_MEMORY},
  }};
  Session s;

  void SetUp() override {
    fs::create_directories(root / "sub");
    fs::create_directories(dir / "outside");
    std::ofstream(root / "a.cube") << "x";
    fs::create_symlink(dir / "outside", root / "escape");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string run(std::string_view id, json params) {
    DispatchResult r = s.dispatch(id, std::move(params), false);
    return r ? "ran" : r.error().text();
  }
};

TEST_F(Gate, PathsMustStayBeneathTheirRoot) {
  auto grant = scope(Grant{.read_root = root.string(), .write_root = std::nullopt});
  EXPECT_EQ(run("test.read", json{{"file", (root / "a.cube").string()}}), "ran");
  EXPECT_EQ(run("test.read", json{{"file", (root / "sub" / "new.cube").string()}}), "ran");
  EXPECT_EQ(run("test.read", json{{"file", "working"}}), "ran");
  EXPECT_EQ(run("test.pure", json()), "ran");
  for (const fs::path& bad : {dir / "outside" / "b.cube", root / ".." / "outside" / "b.cube",
                              root / "escape" / "b.cube", fs::path("relative.cube")}) {
    EXPECT_EQ(run("test.read", json{{"file", bad.string()}}),
              "command `test.read` is not available right now: automation may not read `" +
                  bad.string() + "`: it is outside the granted folder")
        << bad;
  }
  EXPECT_EQ(run("test.write", json{{"path", (root / "out.png").string()}}),
            "command `test.write` is not available right now: automation may not write `" +
                (root / "out.png").string() + "`: it is outside the granted folder");
  EXPECT_EQ(run("test.loose", json()),
            "command `test.loose` is not available right now: automation may not run a command "
            "that does not state what it touches");
  EXPECT_EQ(run("test.exec", json()),
            "command `test.exec` is not available right now: automation has no grant to run programs");
}

TEST_F(Gate, WithoutAScopeNothingIsChecked) {
  EXPECT_EQ(run("test.loose", json()), "ran");
  EXPECT_EQ(run("test.read", json{{"file", "/etc/passwd"}}), "ran");
  auto grant = scope(Grant{.programs = true});
  EXPECT_EQ(run("test.exec", json()), "ran");
}

}  // namespace
}  // namespace marblewick_engine::automation
