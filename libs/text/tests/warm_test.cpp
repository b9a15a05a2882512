#include "libs/text/warm.hpp"

#include "libs/testing/files/env_var.hpp"
#include "libs/text/fonts/font_db.hpp"

#include <gtest/gtest.h>

namespace marblewick_text {
namespace {

// The shared engine is process-wide: one test walks its states.
TEST(SharedEngine, BuiltOnceWithoutSystemFonts) {
  marblewick_testing::EnvVar no_system("MARBLEWICK_NO_SYSTEM_FONTS", "");
  const auto before = fonts::SHARED_GENERATION.load();
  // Protection requested off, then on, before the engine exists.
  set_shared_missing_glyph_protection(false);
  SharedEngine* e = try_shared();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(try_shared(), e);
  EXPECT_EQ(&shared(), e);
  EXPECT_EQ(fonts::SHARED_GENERATION.load(), before + 1);
  {
    std::lock_guard lock(e->mutex);
    EXPECT_TRUE(e->engine.db.shared);
    EXPECT_FALSE(e->engine.db.system_fonts_loaded);
    EXPECT_FALSE(e->engine.db.missing_glyph_protection);
    const auto families = e->engine.db.families();
    EXPECT_EQ(families.size(), 5u);
  }
  set_shared_missing_glyph_protection(true);
  {
    std::lock_guard lock(e->mutex);
    EXPECT_TRUE(e->engine.db.missing_glyph_protection);
  }
  // A change of the shared database's fonts moves the shared generation.
  {
    std::lock_guard lock(e->mutex);
    e->engine.db.replace_additional_font_data({});
  }
  EXPECT_EQ(fonts::SHARED_GENERATION.load(), before + 1);
  stop_text_threads();
  EXPECT_EQ(try_shared(), e);
}

}  // namespace
}  // namespace marblewick_text
