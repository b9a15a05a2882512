#pragma once
// Glyph side profiles for optical kerning: the outline, flattened, is cut by
// 48 horizontal lines from −0.25 em to 1.0 em; per line, how far the ink
// lies from the origin (left) and from the advance (right), in em.

#include "libs/text/fonts/blob.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_text::optical {

inline constexpr std::size_t kBands = 48;

// The height of band i in em: ((i + 0.5) × 1.25 / 48) − 0.25.
double band_height(std::size_t i);

struct Profile {
  std::array<std::optional<float>, kBands> left;
  std::array<std::optional<float>, kBands> right;
  float advance = 0.0f;
};

// The outline pen of profiles: fixed subdivisions (8 pieces per quadratic,
// 12 per cubic), segments in font units.
class Flatten {
 public:
  struct Segment {
    float x0, y0, x1, y1;
  };

  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void close();

  const std::vector<Segment>& segments() const { return segments_; }

 private:
  std::vector<Segment> segments_;
  float sx_ = 0.0f, sy_ = 0.0f, cx_ = 0.0f, cy_ = 0.0f;
};

// None when the font has no units per em or no such glyph.
std::optional<Profile> profile(const fonts::FaceRef& font, std::span<const std::int16_t> coords,
                               std::uint32_t glyph);

}  // namespace marblewick_text::optical
