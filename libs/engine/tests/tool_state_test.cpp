#include "libs/engine/tool_state.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace marblewick_engine {
namespace {

TEST(ToolState, Defaults) {
  const ToolState t;
  EXPECT_EQ(t.foreground, (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(t.background, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(t.stored_foreground, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(t.stored_background, (Rgba{0, 0, 0, 1}));
  EXPECT_FALSE(t.mask_colors);
}

TEST(ToolState, CmykMemory) {
  ToolState t;
  t.remember_cmyk({1, 0, 0}, {0, 1, 1, 0});
  t.remember_cmyk({0, 1, 0}, {1, 0, 1, 0});
  t.remember_cmyk({1, 0, 0}, {0, 0.9f, 0.9f, 0});  // same colour: moves to the end
  ASSERT_EQ(t.cmyk_memory.size(), 2u);
  EXPECT_EQ(t.cmyk_memory[1].cmyk, (std::array<float, 4>{0, 0.9f, 0.9f, 0}));
  EXPECT_EQ(*t.remembered_cmyk({1, 0, 0}), (std::array<float, 4>{0, 0.9f, 0.9f, 0}));
  EXPECT_EQ(t.remembered_cmyk({-0.0f, 1, 0}), &t.cmyk_memory[0].cmyk);  // -0 equals 0
  EXPECT_EQ(t.remembered_cmyk({0, 0, 1}), nullptr);

  for (int i = 0; i < 9; ++i) t.remember_cmyk({0.1f * i, 0.5f, 0.5f}, {0, 0, 0, 0.1f * i});
  ASSERT_EQ(t.cmyk_memory.size(), 8u);
  EXPECT_EQ(t.cmyk_memory.front().rgb[0], 0.1f);
  EXPECT_EQ(t.cmyk_memory.back().rgb[0], 0.1f * 8);

  const float nan = std::nanf("");
  ToolState n;
  n.remember_cmyk({nan, 0, 0}, {0, 0, 0, 1});
  n.remember_cmyk({nan, 0, 0}, {0, 0, 0, 1});
  EXPECT_EQ(n.cmyk_memory.size(), 2u);
  EXPECT_EQ(n.remembered_cmyk({nan, 0, 0}), nullptr);
}

TEST(ToolState, PairsAndDefaults) {
  ToolState t;
  t.foreground = {0.3f, 0.3f, 0.3f, 1};
  t.use_pair_for(true);
  EXPECT_EQ(t.foreground, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(t.background, (Rgba{0, 0, 0, 1}));
  t.foreground = {0.7f, 0, 0, 1};
  t.default_colors();  // mask pair: white over black
  EXPECT_EQ(t.foreground, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(t.background, (Rgba{0, 0, 0, 1}));
  t.use_pair_for(true);  // no change
  EXPECT_TRUE(t.mask_colors);
  t.use_pair_for(false);
  EXPECT_EQ(t.foreground, (Rgba{0.3f, 0.3f, 0.3f, 1}));
  t.default_colors();
  EXPECT_EQ(t.foreground, (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(t.background, (Rgba{1, 1, 1, 1}));
}

}  // namespace
}  // namespace marblewick_engine
