// Document patterns: content-derived ids, display names and lookup.

#include "libs/doc/pattern.hpp"

#include "libs/raster/pixel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

namespace marblewick_doc::pattern {

namespace {

using marblewick_color::PixelFormat;
using marblewick_raster::SharedTile;
using marblewick_raster::Surface;

// 64-bit FNV-1a.
class Fnv1a {
 public:
  explicit Fnv1a(std::uint64_t start) : hash_(start) {}

  void bytes(std::string_view text) {
    for (const char c : text) byte(static_cast<std::uint8_t>(c));
  }
  void u32_le(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f32_le(float v) { u32_le(std::bit_cast<std::uint32_t>(v)); }

  std::uint64_t value() const { return hash_; }

 private:
  void byte(std::uint8_t b) { hash_ = (hash_ ^ b) * 0x100000001b3ull; }

  std::uint64_t hash_;
};

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kSecondHashSalt = 0x9e3779b97f4a7c15ull;

// Hashes every sample of the rectangle (0, 0) to (width, height) as the
// region read gives them: row by row from the top left, a pixel's samples
// together, decoded to 0..1 floats, the default pixel where no tile is
// stored. Streams one tile row segment at a time instead of building the
// whole list, so a large pattern costs no large buffer.
void hash_samples(const Surface& surface, std::uint32_t width, std::uint32_t height, Fnv1a& fnv) {
  constexpr std::uint64_t kTile = marblewick_geom::TILE_SIZE;
  const PixelFormat& format = surface.format();
  const std::size_t samples = format.samples();
  const std::size_t pixel_bytes = format.pixel_bytes();
  const std::vector<float> default_pixel = surface.default_pixel();
  std::vector<float> segment(kTile * samples);
  for (std::uint64_t y = 0; y < height; ++y) {
    const auto ty = static_cast<std::int32_t>(y / kTile);
    const std::uint64_t row_in_tile = y % kTile;
    for (std::uint64_t x0 = 0; x0 < width; x0 += kTile) {
      const std::size_t pixels = static_cast<std::size_t>(std::min<std::uint64_t>(kTile, width - x0));
      const SharedTile* tile = surface.tile({static_cast<std::int32_t>(x0 / kTile), ty});
      if (tile == nullptr) {
        for (std::size_t i = 0; i < pixels; ++i) {
          for (const float s : default_pixel) fnv.f32_le(s);
        }
        continue;
      }
      const std::span<float> out(segment.data(), pixels * samples);
      {
        // One lease per row segment: a tile stays pinned no longer than that.
        const auto lease = (*tile)->bytes();
        const auto row = marblewick_raster::as_u8(lease.bytes())
                             .subspan(row_in_tile * kTile * pixel_bytes, pixels * pixel_bytes);
        marblewick_raster::decode_samples(format.sample, row, out);
      }
      for (const float s : out) fnv.f32_le(s);
    }
  }
}

// "PixelFormat { mode: Rgb, sample: U8, alpha: true }": the text the second
// hash covers; stored ids depend on every byte of it.
std::string format_debug_text(const PixelFormat& format) {
  const auto mode = json_names(format.mode)[static_cast<std::size_t>(format.mode)];
  const auto sample = json_names(format.sample)[static_cast<std::size_t>(format.sample)];
  return fmt::format("PixelFormat {{ mode: {}, sample: {}, alpha: {} }}", mode, sample,
                     format.alpha ? "true" : "false");
}

// Whether every pixel of the plane is the same in both: same format and
// default pixel, and at every stored position the same bytes, a position
// stored on one side only holding nothing but default pixels.
bool same_pixels(const Surface& a, const Surface& b) {
  if (a.format() != b.format() || !std::ranges::equal(a.default_bytes(), b.default_bytes())) {
    return false;
  }
  const auto default_bytes = a.default_bytes();
  const auto only_default = [&](const SharedTile& tile) {
    return !tile->content_bounds(default_bytes).has_value();
  };
  auto ia = a.tiles().begin();
  auto ib = b.tiles().begin();
  while (ia != a.tiles().end() || ib != b.tiles().end()) {
    if (ib == b.tiles().end() || (ia != a.tiles().end() && ia->first < ib->first)) {
      if (!only_default(ia->second)) return false;
      ++ia;
    } else if (ia == a.tiles().end() || ib->first < ia->first) {
      if (!only_default(ib->second)) return false;
      ++ib;
    } else {
      if (!(ia->second == ib->second)) return false;
      ++ia;
      ++ib;
    }
  }
  return true;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool operator==(const Pattern& a, const Pattern& b) {
  return a.id == b.id && a.name == b.name && a.width == b.width && a.height == b.height &&
         same_pixels(a.surface, b.surface);
}

Pattern Pattern::new_(std::string name, Surface surface, std::uint32_t width, std::uint32_t height) {
  Fnv1a first(kFnvOffset);
  first.bytes(name);
  first.u32_le(width);
  first.u32_le(height);
  hash_samples(surface, width, height, first);
  const std::uint64_t h1 = first.value();

  Fnv1a second(h1 ^ kSecondHashSalt);
  second.bytes(format_debug_text(surface.format()));
  const std::uint64_t h2 = second.value();

  std::string id = fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", h1 >> 32, (h1 >> 16) & 0xffff,
                               h1 & 0xffff, h2 >> 48, h2 & 0xffff'ffff'ffffull);
  return Pattern{std::move(id), std::move(name), width, height, std::move(surface)};
}

std::string_view display_name(std::string_view name) {
  while (!name.empty() && name.back() == '\0') name.remove_suffix(1);
  constexpr std::string_view kKeyed = "$$$/";
  if (name.starts_with(kKeyed)) {
    const std::size_t equals = name.find('=', kKeyed.size());
    if (equals != std::string_view::npos) return name.substr(equals + 1);
  }
  return name;
}

const Pattern* find(std::span<const Pattern> patterns, std::string_view id, std::string_view name) {
  if (!id.empty()) {
    for (const Pattern& p : patterns) {
      if (p.id == id) return &p;
    }
  }
  if (name.empty() || patterns.empty()) return nullptr;
  for (const Pattern& p : patterns) {
    if (p.name == name) return &p;
  }
  const std::string_view wanted = display_name(name);
  for (const Pattern& p : patterns) {
    if (equal_ignoring_ascii_case(display_name(p.name), wanted)) return &p;
  }
  return nullptr;
}

}  // namespace marblewick_doc::pattern
