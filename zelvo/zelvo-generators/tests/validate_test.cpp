// Generator parameter validation: each limit's edges, the message texts and
// which failure wins when several values are wrong; the render error texts.

#include "zelvo/zelvo-generators/generators.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zelvo_generators {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The message of validate, or "" when it passes.
std::string failure(const Parameters& p) {
  const auto result = p.validate();
  return result ? std::string() : result.error();
}

struct Case {
  const char* what;
  std::function<void(Parameters&)> edit;
  std::string expected;  // "" passes
};

TEST(GeneratorValidate, StartingRecordAndEveryKindPass) {
  for (Kind kind : {Kind::Mesh, Kind::Waves, Kind::Wind, Kind::Clouds, Kind::Grain, Kind::Aurora}) {
    Parameters p;
    p.kind = kind;
    EXPECT_EQ(failure(p), "") << static_cast<int>(kind);
  }
}

TEST(GeneratorValidate, EachLimitAtItsEdges) {
  const std::string colour = "Colour components must be finite and between 0 and 1";
  const std::vector<Case> cases = {
      {"palette of 1", [](Parameters& p) { p.palette.resize(1); }, "Palette requires 2–16 colours"},
      {"palette of 17, bad colour unseen",
       [](Parameters& p) {
         p.palette.assign(17, Rgb{0.5f, 0.5f, 0.5f});
         p.palette[0][0] = kNaN;
       },
       "Palette requires 2–16 colours"},
      {"palette of 16", [](Parameters& p) { p.palette.assign(16, Rgb{1.0f, -0.0f, 0.0f}); }, ""},
      {"component 1.0000001", [](Parameters& p) { p.palette[1][2] = 1.0000001f; }, colour},
      {"component -0.001", [](Parameters& p) { p.palette[0][0] = -0.001f; }, colour},
      {"component NaN", [](Parameters& p) { p.palette[3][1] = kNaN; }, colour},
      {"component infinity", [](Parameters& p) { p.palette[2][0] = kInf; }, colour},
      {"background component", [](Parameters& p) { p.background[1][2] = 1.5f; }, colour},
      {"one point (Clouds)",
       [](Parameters& p) {
         p.kind = Kind::Clouds;
         p.points.resize(1);
       },
       "Mesh requires 2–12 points"},
      {"thirteen points", [](Parameters& p) { p.points.resize(13, p.points[0]); },
       "Mesh requires 2–12 points"},
      {"radius 0.001", [](Parameters& p) { p.points[0].radius = 0.001f; }, ""},
      {"radius 0.0009", [](Parameters& p) { p.points[0].radius = 0.0009f; },
       "Point radius must be finite and between 0.001 and 4"},
      {"bad y before bad colour",
       [](Parameters& p) {
         p.points[2].y = 1.5f;
         p.points[2].color[0] = 2.0f;
       },
       "Point y must be finite and between 0 and 1"},
      {"bad x", [](Parameters& p) { p.points[1].x = kNaN; },
       "Point x must be finite and between 0 and 1"},
      {"softness 8.5", [](Parameters& p) { p.points[3].softness = 8.5f; },
       "Point softness must be finite and between 0.01 and 8"},
      {"point colour", [](Parameters& p) { p.points[3].color[2] = -1.0f; }, colour},
      {"count 0", [](Parameters& p) { p.count = 0; }, "Count must be 1–32"},
      {"count 33", [](Parameters& p) { p.count = 33; }, "Count must be 1–32"},
      {"density 2049", [](Parameters& p) { p.density = 2049; }, "Density must be 1–2048"},
      {"octaves 0", [](Parameters& p) { p.octaves = 0; }, "Octaves must be 1–10"},
      {"phase 1000000", [](Parameters& p) { p.phase = 1000000.0f; }, ""},
      {"phase 1000001", [](Parameters& p) { p.phase = 1000001.0f; },
       "Phase must be finite and between -1000000 and 1000000"},
      {"thickness 0", [](Parameters& p) { p.thickness = 0.0f; },
       "Thickness must be finite and between 0.0001 and 2"},
      {"grain infinity", [](Parameters& p) { p.grain = kInf; },
       "Grain must be finite and between 0 and 1"},
      {"depth blur", [](Parameters& p) { p.depth_blur = -0.5f; },
       "Depth blur must be finite and between 0 and 2"},
      {"frequency", [](Parameters& p) { p.frequency = 0.0f; },
       "Frequency must be finite and between 0.01 and 32"},
      {"length", [](Parameters& p) { p.length = 5.0f; },
       "Length must be finite and between 0.001 and 4"},
      {"direction", [](Parameters& p) { p.direction = -kInf; },
       "Direction must be finite and between -1000000 and 1000000"},
      {"contrast", [](Parameters& p) { p.contrast = 0.0f; },
       "Contrast must be finite and between 0.01 and 8"},
      {"scale", [](Parameters& p) { p.scale = 129.0f; },
       "Scale must be finite and between 0.01 and 128"},
      // The first failing group wins: count before density, the points
      // before the counts, the counts before the named settings, and the
      // named settings in table order.
      {"count before density",
       [](Parameters& p) {
         p.density = 0;
         p.count = 0;
       },
       "Count must be 1–32"},
      {"points before counts",
       [](Parameters& p) {
         p.count = 0;
         p.points[0].softness = 0.0f;
       },
       "Point softness must be finite and between 0.01 and 8"},
      {"octaves before amplitude",
       [](Parameters& p) {
         p.amplitude = 3.0f;
         p.octaves = 11;
       },
       "Octaves must be 1–10"},
      {"amplitude before grain",
       [](Parameters& p) {
         p.grain = 2.0f;
         p.amplitude = 3.0f;
       },
       "Amplitude must be finite and between 0 and 2"},
  };
  for (const Case& c : cases) {
    Parameters p;
    c.edit(p);
    EXPECT_EQ(failure(p), c.expected) << c.what;
  }
}

TEST(GeneratorRenderError, MessagesByKind) {
  EXPECT_EQ(RenderError::invalid_parameters("Palette requires 2–16 colours").message(),
            "Invalid generator parameters: Palette requires 2–16 colours");
  EXPECT_EQ(RenderError::invalid_bounds("Tile must lie within a positive canvas").message(),
            "Invalid generator bounds: Tile must lie within a positive canvas");
  EXPECT_EQ(RenderError::cancelled().message(), "Generator rendering cancelled");
  EXPECT_EQ(RenderError::allocation().message(), "Not enough memory for generator tile");
  EXPECT_EQ(RenderError::cancelled().kind(), RenderError::Kind::Cancelled);
  EXPECT_EQ(RenderError::invalid_bounds("x").detail(), "x");
}

}  // namespace
}  // namespace zelvo_generators
