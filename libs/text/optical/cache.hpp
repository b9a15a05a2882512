#pragma once
// The layouter's optical-kerning cache: glyph profiles per (font key, glyph)
// and each font's reference measure, and the pair adjustment built on them.
// Used under the engine's lock.

#include "libs/text/fonts/blob.hpp"
#include "libs/text/optical/profile.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace marblewick_text::optical {

class Cache {
 public:
  // The glyph's profile, computed on a miss and kept (an absent one too).
  // More than 50,000 entries empty the map first.
  std::optional<Profile> get(std::uint64_t font_key, const fonts::FaceRef& font,
                             std::span<const std::int16_t> coords, std::uint32_t glyph);

  // The optical kerning between two glyphs in thousandths of an em, within
  // −400..400; none when the font cannot be read, a profile or a shared band
  // is missing, or the font has no reference measure.
  std::optional<float> pair(std::uint64_t font_id, const fonts::FaceRef& font,
                            std::span<const std::int16_t> coords, std::uint32_t left,
                            std::uint32_t right);

  std::size_t size() const { return profiles_.size(); }

 private:
  struct Measure {
    double smallest_gap = 0.0;
    double mean_excess = 0.0;
  };

  std::optional<Measure> measure(std::uint64_t key, const fonts::FaceRef& font,
                                 std::span<const std::int16_t> coords, std::uint32_t left,
                                 std::uint32_t right);

  std::map<std::pair<std::uint64_t, std::uint32_t>, std::optional<Profile>> profiles_;
  std::map<std::uint64_t, std::optional<Measure>> references_;
};

// The font key: a hash of the font id, the face index and each coordinate.
std::uint64_t font_key(std::uint64_t font_id, std::uint32_t face_index,
                       std::span<const std::int16_t> coords);

}  // namespace marblewick_text::optical
