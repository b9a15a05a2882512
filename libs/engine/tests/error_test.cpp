#include "libs/engine/commands/error.hpp"

#include <gtest/gtest.h>

namespace marblewick_engine {
namespace {

TEST(EngineError, TextsOfEveryForm) {
  const struct {
    EngineError error;
    const char* text;
  } cases[] = {
      {EngineError::unknown_command("x.y"), "unknown command `x.y`"},
      {EngineError::unavailable("edit.undo", "nothing to undo"),
       "command `edit.undo` is not available right now: nothing to undo"},
      {EngineError::invalid_params("edit.fill", "`color` must fit a finite 32-bit number"),
       "invalid parameters for `edit.fill`: `color` must fit a finite 32-bit number"},
      {EngineError::no_document(), "no active document"},
      {EngineError::no_such_layer(marblewick_doc::LayerId{7}), "no such layer LayerId(7)"},
      {EngineError::no_such_layer_explained(7, "the document has no layers"),
       "no such layer 7; the document has no layers"},
      {EngineError::message("as it stands"), "as it stands"},
      {EngineError::cancelled(), "cancelled"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

}  // namespace
}  // namespace marblewick_engine
