#include "zelvo/zelvo-ornament/src/samples.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace zelvo_ornament::tips {

namespace {

constexpr std::uint32_t SIDE = 32;
constexpr std::uint64_t SAMPLE_SEED = 0x5A454C564F;
constexpr float PI = std::numbers::pi_v<float>;

// Sixteen sub-samples per pixel; alpha = (inside × 255 + 8) / 16. `inside`
// takes the shape's own coordinates (p, q) after turning by theta.
template <typename Inside>
Frame draw(float theta, Inside inside) {
  constexpr float offsets[] = {0.125f, 0.375f, 0.625f, 0.875f};
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  Frame frame{SIDE, SIDE, {}};
  frame.alpha.reserve(SIDE * SIDE);
  for (std::uint32_t j = 0; j < SIDE; ++j) {
    for (std::uint32_t i = 0; i < SIDE; ++i) {
      unsigned count = 0;
      for (const float oy : offsets) {
        for (const float ox : offsets) {
          const float x = 2.0f * (static_cast<float>(i) + ox) / 32.0f - 1.0f;
          const float y = 2.0f * (static_cast<float>(j) + oy) / 32.0f - 1.0f;
          const float p = x * c + y * s;
          const float q = y * c - x * s;
          if (inside(x, y, p, q)) ++count;
        }
      }
      frame.alpha.push_back(static_cast<std::uint8_t>((count * 255 + 8) / 16));
    }
  }
  return frame;
}

Ornament sample(std::string name, std::vector<Frame> frames, bool turning) {
  return Ornament{.name = std::move(name),
                  .frames = std::move(frames),
                  .order = Order::Sequence,
                  .spacing = 0.8f,
                  .rotateToDirection = turning,
                  .scaleJitter = 0.0f,
                  .seed = SAMPLE_SEED};
}

}  // namespace

std::vector<Ornament> sample_brushes() {
  std::vector<Ornament> out;
  out.push_back(sample("Geometric dots",
                       {draw(0, [](float x, float y, float, float) { return x * x + y * y <= 0.36f; }),
                        draw(0,
                             [](float x, float y, float, float) {
                               const float r = x * x + y * y;
                               return 0.09f <= r && r <= 0.6084f;
                             }),
                        draw(0, [](float x, float y, float, float) { return std::abs(x) + std::abs(y) <= 0.85f; })},
                       false));
  std::vector<Frame> leaves;
  for (int k = 0; k < 3; ++k) {
    leaves.push_back(draw(static_cast<float>(k - 1) * PI / 12.0f, [](float, float, float p, float q) {
      const float along = p / 0.9f;
      return std::abs(q) <= 0.44f * std::max(0.0f, 1.0f - along * along) && std::abs(p) <= 0.9f &&
             !(p < 0.55f && std::abs(q) < 0.035f);
    }));
  }
  out.push_back(sample("Geometric leaves", std::move(leaves), true));
  std::vector<Frame> stars;
  for (int k = 0; k < 3; ++k) {
    const bool hole = k == 1;
    stars.push_back(draw(static_cast<float>(k) * PI / 24.0f, [hole](float, float, float p, float q) {
      const bool star = std::abs(p) + std::abs(q) <= 0.8343859f || std::max(std::abs(p), std::abs(q)) <= 0.59f;
      return star && (!hole || p * p + q * q >= 0.0625f);
    }));
  }
  out.push_back(sample("Eight-point stars", std::move(stars), false));
  return out;
}

}  // namespace zelvo_ornament::tips
