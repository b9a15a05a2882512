// The range check of generator parameters. The order of the checks is part
// of the contract: callers show the first failure, and the dialog and the
// commands must name the same value for the same record.

#include "zelvo/zelvo-generators/src/parameters.hpp"

#include "libs/base/num_text.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace zelvo_generators {
namespace {

constexpr std::string_view kBadComponent = "Colour components must be finite and between 0 and 1";

// Closed interval; NaN and infinities fail.
bool within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool component_ok(float c) { return within(c, 0.0f, 1.0f); }

bool color_ok(const Rgb& rgb) {
  return component_ok(rgb[0]) && component_ok(rgb[1]) && component_ok(rgb[2]);
}

// "{name} must be finite and between {lo} and {hi}", bounds as 32-bit
// display texts ("0.001", "1000000").
std::string range_message(std::string_view name, float lo, float hi) {
  return fmt::format("{} must be finite and between {} and {}", name,
                     marblewick_base::num_text::display(lo), marblewick_base::num_text::display(hi));
}

struct Named {
  std::string_view name;
  float Parameters::*field;
  float lo;
  float hi;
};

// The sixteen named settings, in checking order.
constexpr Named kNamed[] = {
    {"Amplitude", &Parameters::amplitude, 0.0f, 2.0f},
    {"Frequency", &Parameters::frequency, 0.01f, 32.0f},
    {"Phase", &Parameters::phase, -1000000.0f, 1000000.0f},
    {"Twist", &Parameters::twist, -8.0f, 8.0f},
    {"Thickness", &Parameters::thickness, 0.0001f, 2.0f},
    {"Softness", &Parameters::softness, 0.0f, 2.0f},
    {"Glow", &Parameters::glow, 0.0f, 4.0f},
    {"Sheen", &Parameters::sheen, 0.0f, 4.0f},
    {"Depth blur", &Parameters::depth_blur, 0.0f, 2.0f},
    {"Length", &Parameters::length, 0.001f, 4.0f},
    {"Direction", &Parameters::direction, -1000000.0f, 1000000.0f},
    {"Turbulence", &Parameters::turbulence, 0.0f, 8.0f},
    {"Taper", &Parameters::taper, 0.0f, 1.0f},
    {"Scale", &Parameters::scale, 0.01f, 128.0f},
    {"Contrast", &Parameters::contrast, 0.01f, 8.0f},
    {"Grain", &Parameters::grain, 0.0f, 1.0f},
};

std::optional<std::string> point_failure(const Point& p) {
  struct Check {
    std::string_view name;
    float value;
    float lo;
    float hi;
  };
  const Check checks[] = {
      {"Point x", p.x, 0.0f, 1.0f},
      {"Point y", p.y, 0.0f, 1.0f},
      {"Point radius", p.radius, 0.001f, 4.0f},
      {"Point softness", p.softness, 0.01f, 8.0f},
  };
  for (const Check& c : checks) {
    if (!within(c.value, c.lo, c.hi)) return range_message(c.name, c.lo, c.hi);
  }
  if (!color_ok(p.color)) return std::string(kBadComponent);
  return std::nullopt;
}

}  // namespace

std::expected<void, std::string> Parameters::validate() const {
  const auto fail = [](std::string message) { return std::unexpected(std::move(message)); };
  // The dashes in the count messages are en dashes (U+2013).
  if (palette.size() < 2 || palette.size() > 16) return fail("Palette requires 2–16 colours");
  for (const Rgb& c : palette) {
    if (!color_ok(c)) return fail(std::string(kBadComponent));
  }
  for (const Rgb& c : background) {
    if (!color_ok(c)) return fail(std::string(kBadComponent));
  }
  if (points.size() < 2 || points.size() > 12) return fail("Mesh requires 2–12 points");
  for (const Point& p : points) {
    if (auto failure = point_failure(p)) return fail(std::move(*failure));
  }
  if (count < 1 || count > 32) return fail("Count must be 1–32");
  if (density < 1 || density > 2048) return fail("Density must be 1–2048");
  if (octaves < 1 || octaves > 10) return fail("Octaves must be 1–10");
  for (const Named& n : kNamed) {
    if (!within(this->*n.field, n.lo, n.hi)) return fail(range_message(n.name, n.lo, n.hi));
  }
  return {};
}

}  // namespace zelvo_generators
