// The built-in looks: fixed colour grades sampled on a 33-point grid. All
// arithmetic is 32-bit, in the written order, so tables are reproducible.
#include <algorithm>

#include "libs/cms/lutfile.hpp"

namespace marblewick_cms::lutfile {

namespace {

struct Rgb {
  float r, g, b;
};

using Look = Rgb (*)(float r, float g, float b);

float clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }

float luma(float r, float g, float b) { return (0.299f * r + 0.587f * g) + 0.114f * b; }

// Smooth S-curve from 0 to 1 that keeps 0, 0.5 and 1.
float s_curve(float x) {
  const float c = clamp01(x);
  return (3.0f - 2.0f * c) * (c * c);
}

Rgb warm(float r, float g, float b) {
  return {0.92f * r + 0.08f, 0.97f * g + 0.02f, 0.85f * b};
}

Rgb cool(float r, float g, float b) {
  return {0.86f * r, 0.97f * g + 0.01f, 0.9f * b + 0.1f};
}

Rgb teal_orange(float r, float g, float b) {
  const float y = luma(r, g, b);
  const float s = s_curve(y);
  // Shadows lean blue-green (0 : 0.5 : 0.55), highlights orange (1 : 0.62 : 0.3).
  const float tr = std::min(1.0f, (y * s) * 1.1f);
  const float tg = std::min(1.0f, (y * (0.5f * (1.0f - s) + 0.62f * s)) * 1.1f);
  const float tb = std::min(1.0f, ((0.3f * s + 0.55f * (1.0f - s)) * y) * 1.1f);
  auto mix = [](float t, float c) { return (0.25f * t + 0.75f * c) + 0.3f * (s_curve(c) - c); };
  return {mix(tr, r), mix(tg, g), mix(tb, b)};
}

Rgb bleach_bypass(float r, float g, float b) {
  const float y = luma(r, g, b);
  const float contrast = 0.5f * s_curve(y);
  auto mix = [&](float c) { return 0.5f * (0.55f * y + 0.45f * c) + contrast; };
  return {mix(r), mix(g), mix(b)};
}

Rgb faded_film(float r, float g, float b) {
  const float y = luma(r, g, b);
  auto lift = [&](float c) { return 0.84f * (0.8f * c + 0.2f * y) + 0.08f; };
  return {lift(r) + 0.02f, 0.96f * lift(g) + 0.02f, 0.88f * lift(b) + 0.02f};
}

Rgb day_for_night(float r, float g, float b) {
  const float y = luma(r, g, b);
  return {0.35f * y, 0.05f * g + 0.45f * y, 0.15f * b + 0.65f * y};
}

Rgb mono_contrast(float r, float g, float b) {
  const float v = s_curve(s_curve(luma(r, g, b)));
  return {v, v, v};
}

Rgb cross_process(float r, float g, float b) {
  return {1.05f * s_curve(r), 1.1f * g - 0.03f, 0.7f * b + 0.15f};
}

// In the order of BUILTIN_LOOKS.
constexpr std::array<Look, 8> kLooks{warm,         cool,          teal_orange,   bleach_bypass,
                                     faded_film,   day_for_night, mono_contrast, cross_process};

constexpr std::uint64_t kGrid = 33;

}  // namespace

std::optional<LutFile> builtin(std::string_view id) {
  for (std::size_t k = 0; k < BUILTIN_LOOKS.size(); ++k) {
    if (BUILTIN_LOOKS[k].id != id) continue;
    LutFile lut;
    lut.title = std::string(BUILTIN_LOOKS[k].name);
    lut.size = kGrid;
    lut.table.reserve(3 * kGrid * kGrid * kGrid);
    for (std::uint64_t bi = 0; bi < kGrid; ++bi)
      for (std::uint64_t gi = 0; gi < kGrid; ++gi)
        for (std::uint64_t ri = 0; ri < kGrid; ++ri) {
          const Rgb out = kLooks[k](static_cast<float>(ri) * 0.03125f,
                                    static_cast<float>(gi) * 0.03125f,
                                    static_cast<float>(bi) * 0.03125f);
          lut.table.push_back(clamp01(out.r));
          lut.table.push_back(clamp01(out.g));
          lut.table.push_back(clamp01(out.b));
        }
    return lut;
  }
  return std::nullopt;
}

}  // namespace marblewick_cms::lutfile
