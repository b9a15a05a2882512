#include "libs/paint/procedural/tips.hpp"

#include "libs/paint/procedural/noise.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace marblewick_paint::procedural {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr std::uint64_t KEY_MULTIPLIER = 0xA24BAED4963EE407ull;
constexpr std::uint64_t MAX_ITEMS = 4096;

// Where a pixel lies: its index, its centre's offset from the tile centre c
// and that offset divided by c.
struct Pixel {
  std::uint32_t x, y;
  float c, dx, dy, nx, ny;
};

std::uint16_t sample(float v) {
  return static_cast<std::uint16_t>(std::clamp(clamp01(v) * 65535.0f + 0.5f, 0.0f, 65535.0f));
}

template <typename Coverage>
tile::GrayTile draw(std::uint32_t n, Coverage coverage) {
  if (n == 0) return tile::GrayTile(0, 0, {});
  const float side = static_cast<float>(n);
  const float c = side / 2.0f;
  std::vector<std::uint16_t> out;
  out.reserve(std::size_t{n} * n);
  for (std::uint32_t y = 0; y < n; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - c;
    for (std::uint32_t x = 0; x < n; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - c;
      out.push_back(sample(coverage(Pixel{x, y, c, dx, dy, dx / c, dy / c})));
    }
  }
  return tile::GrayTile(n, n, std::move(out));
}

// Items times pixels stays within 2^27 distance evaluations.
std::uint64_t item_budget(std::uint32_t n) {
  const std::uint64_t pixels = std::max<std::uint64_t>(std::uint64_t{n} * n, 1);
  return (std::uint64_t{1} << 27) / pixels;
}

// A ragged rim: hashed radii around the circle, `cells` per radian-ish turn,
// wrapping after `wrap` cells.
float rim(std::uint64_t key, const Pixel& p, float cells, std::uint64_t wrap, float spread, float base) {
  const float theta = (std::atan2(p.dy, p.dx) + PI) * cells;
  const float a = std::floor(theta);
  const float t = smoothstep(theta - a);
  const auto cell = static_cast<std::uint64_t>(a);
  const std::uint64_t k0 = cell % wrap;
  const std::uint64_t k1 = (cell + 1) % wrap;
  const float e0 = lerp(unit_hash(key, lattice(k0, 0)), unit_hash(key, lattice(k1, 0)), t);
  const float e1 = lerp(unit_hash(key, lattice(k0, 1)), unit_hash(key, lattice(k1, 1)), t);
  return (e0 + (e1 - e0) * 0.5f) * spread + base;
}

float distance(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

tile::GrayTile sponge_tip(std::uint32_t side, std::uint32_t seed) {
  const float n = static_cast<float>(side);
  return draw(side, [&](const Pixel& p) {
    constexpr std::uint32_t periods[] = {6, 12, 24};
    constexpr float weights[] = {1.0f, 0.5f, 0.25f};
    float sum = 0.0f;
    for (std::uint64_t o = 0; o < 3; ++o) {
      const float period = static_cast<float>(periods[o]);
      sum += weights[o] * value_noise(noise_key(seed, 606 + 7919 * o), periods[o],
                                      static_cast<float>(p.x) / n * period, static_cast<float>(p.y) / n * period);
    }
    const float f = sum / 1.75f - 0.42f;
    const float r = rim(noise_key(seed, 606), p, 2.5f, 16, 0.2f, 0.78f);
    return clamp01(6.0f * f) * clamp01(6.0f * (r - std::sqrt(p.dx * p.dx + p.dy * p.dy) / p.c));
  });
}

tile::GrayTile bristle_tip(std::uint32_t side, std::uint32_t seed) {
  const std::uint64_t key = noise_key(seed, 303);
  return draw(side, [&](const Pixel& p) {
    const auto band = static_cast<std::uint64_t>(std::floor(static_cast<float>(p.y) / 1.5f));
    const float h = unit_hash(key, band);
    const float strength = h < 0.25f ? 0.0f : 0.5f + 0.5f * h;
    const float ry = p.ny * 1.8f;
    const float d = std::sqrt(p.nx * p.nx + ry * ry);
    return d > 1.0f ? 0.0f : (1.0f - d * d * d * d) * strength;
  });
}

tile::GrayTile spatter_tip(std::uint32_t side, std::uint32_t seed, std::uint32_t count) {
  struct Dot {
    float x, y, r;
  };
  const std::uint64_t key = noise_key(seed, 202);
  const std::uint64_t dots = std::min({std::uint64_t{count}, item_budget(side), MAX_ITEMS});
  const float n = static_cast<float>(side);
  const float c = n / 2.0f;
  std::vector<Dot> list;
  list.reserve(dots);
  for (std::uint64_t i = 0; i < dots; ++i) {
    const float phi = unit_hash(key, lattice(i, 0)) * 6.2831855f;
    const float rho = std::sqrt(unit_hash(key, lattice(i, 1))) * 0.38f * n;
    const float h = unit_hash(key, lattice(i, 2));
    list.push_back({c + rho * std::cos(phi), c + rho * std::sin(phi), (h * h * 0.09f + 0.03f) * n});
  }
  return draw(side, [&](const Pixel& p) {
    float v = 0.0f;
    const float px = static_cast<float>(p.x) + 0.5f;
    const float py = static_cast<float>(p.y) + 0.5f;
    for (const Dot& d : list) v = std::max(v, clamp01(d.r + 0.5f - distance(px, py, d.x, d.y)));
    return v;
  });
}

tile::GrayTile charcoal_tip(std::uint32_t side, std::uint32_t seed) {
  const std::uint64_t e = std::uint64_t{seed} + 404;
  const std::uint64_t k0 = e * KEY_MULTIPLIER;
  const std::uint64_t ks = (e ^ 0x13) * KEY_MULTIPLIER;
  const std::uint64_t kf = (e ^ 0x77) * KEY_MULTIPLIER;
  return draw(side, [&](const Pixel& p) {
    const float ry = 1.6f * p.ny;
    const float row_tone = unit_hash(k0, p.y) * 0.65f + 0.35f;
    const float d = std::sqrt(p.nx * p.nx + ry * ry);
    const float outline = value_noise(k0, 64, 6.0f * p.nx + 9.0f, 6.0f * p.ny + 9.0f) * 0.15f + 0.85f;
    if (d > outline) return 0.0f;
    const float edge = clamp01(6.0f * (outline - d));
    const float fibre = value_noise(kf, 4096, static_cast<float>(p.x) / 6.0f, static_cast<float>(p.y) / 1.5f);
    float tone = (fibre * 0.6f + 0.4f) * row_tone;
    if (unit_hash(ks, lattice(p.x, p.y)) < 0.15f) tone *= 0.2f;
    return edge * tone;
  });
}

tile::GrayTile leaf_tip(std::uint32_t side) {
  return draw(side, [](const Pixel& p) {
    const float ay = std::abs(p.ny);
    const float py = ay * p.c;
    const float rib = 1.0f - 0.45f * (1.0f - std::min(1.0f, py / 1.2f));
    const float m = clamp01((p.nx + 1.0f) / 2.0f);
    const float half_width = 0.42f * std::sin(PI * m) * (1.0f - 0.25f * m);
    const float body = clamp01((half_width - ay) * p.c);
    const float q = 7.0f * p.nx - 5.0f * ay;
    const float f = q - std::trunc(q);
    const float vein = 1.0f - 0.2f * (1.0f - std::min(1.0f, 8.0f * std::abs(f - 0.5f)));
    const float stem = p.nx < -0.75f && py < 0.9f ? 1.0f : 0.0f;
    return std::min(1.0f, std::max(vein * body * rib, stem));
  });
}

tile::GrayTile rake_tip(std::uint32_t side, std::uint32_t seed, std::uint32_t count) {
  struct Tine {
    float x, y, r;
  };
  const std::uint64_t key = noise_key(seed, 707);
  const std::uint64_t tines =
      std::min(std::max(std::min(std::uint64_t{count}, item_budget(side)), std::uint64_t{1}), MAX_ITEMS);
  const float n = static_cast<float>(side);
  const float c = n / 2.0f;
  const float gap = n / static_cast<float>(tines);
  std::vector<Tine> list;
  list.reserve(tines);
  for (std::uint64_t i = 0; i < tines; ++i) {
    list.push_back({(static_cast<float>(i) + 0.5f) * gap, c + (unit_hash(key, lattice(i, 0)) - 0.5f) * 0.08f * n,
                    (unit_hash(key, lattice(i, 1)) * 0.18f + 0.22f) * gap});
  }
  return draw(side, [&](const Pixel& p) {
    float v = 0.0f;
    const float px = static_cast<float>(p.x) + 0.5f;
    const float py = static_cast<float>(p.y) + 0.5f;
    for (const Tine& t : list) v = std::max(v, 0.9f * clamp01(t.r + 0.5f - distance(px, py, t.x, t.y)));
    return v;
  });
}

tile::GrayTile star_tip(std::uint32_t side) {
  return draw(side, [](const Pixel& p) {
    const float g = std::max(0.0f, 1.0f - 2.5f * std::sqrt(p.nx * p.nx + p.ny * p.ny));
    const float glow = g * g;
    const float ax = std::abs(p.nx);
    const float ay = std::abs(p.ny);
    const float rh = std::max(0.0f, (1.0f - ax) * (1.0f - std::min(1.0f, ay / (0.08f * (1.0f - ax) + 0.005f))));
    const float rv = std::max(0.0f, (1.0f - ay) * (1.0f - std::min(1.0f, ax / (0.08f * (1.0f - ay) + 0.005f))));
    return std::min(1.0f, std::max({glow, rh, rv}));
  });
}

tile::GrayTile chalk_tip(std::uint32_t side, std::uint32_t seed) {
  const std::uint64_t key = noise_key(seed, 101);
  return draw(side, [&](const Pixel& p) {
    const float r = rim(key, p, 3.0f, 19, 0.15f, 0.8f);
    const float g = unit_hash(key, lattice(p.x, p.y));
    const float grain = g < 0.2f ? 0.2f : 0.7f + 0.3f * g;
    return grain * clamp01(8.0f * (r - std::sqrt(p.dx * p.dx + p.dy * p.dy) / p.c));
  });
}

tile::GrayTile grass_tip(std::uint32_t side, std::uint32_t seed, std::uint32_t count) {
  struct Blade {
    float x0, height, bend, width;
  };
  const std::uint64_t key = noise_key(seed, 505);
  const std::uint64_t blades = std::min({std::uint64_t{count}, item_budget(side), MAX_ITEMS});
  const float n = static_cast<float>(side);
  std::vector<Blade> list;
  list.reserve(blades);
  for (std::uint64_t i = 0; i < blades; ++i) {
    list.push_back({(0.3f + 0.4f * unit_hash(key, lattice(i, 0))) * n,
                    (0.55f + 0.42f * unit_hash(key, lattice(i, 1))) * n,
                    (unit_hash(key, lattice(i, 2)) - 0.5f) * 0.9f,
                    (0.025f + 0.025f * unit_hash(key, lattice(i, 3))) * n});
  }
  return draw(side, [&](const Pixel& p) {
    const float m = n - (static_cast<float>(p.y) + 0.5f);
    float v = 0.0f;
    for (const Blade& b : list) {
      if (m > b.height) continue;
      const float t = m / b.height;
      const float centre = b.x0 + b.bend * b.height * t * t;
      v = std::max(v, clamp01((1.0f - t) * b.width + 0.3f - std::abs(static_cast<float>(p.x) + 0.5f - centre)));
    }
    return v;
  });
}

}  // namespace marblewick_paint::procedural
