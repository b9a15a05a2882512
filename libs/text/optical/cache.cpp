#include "libs/text/optical/cache.hpp"

#include "libs/base/siphash.hpp"
#include "libs/text/fonts/face.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace marblewick_text::optical {

namespace {

constexpr std::size_t kMaxProfiles = 50'000;
// Bands whose middle lies from −0.1 em to 1.0 em.
constexpr std::size_t kFirstPairBand = 6;

void append(std::vector<std::byte>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}

}  // namespace

std::uint64_t font_key(std::uint64_t font_id, std::uint32_t face_index,
                       std::span<const std::int16_t> coords) {
  std::vector<std::byte> bytes;
  append(bytes, font_id, 8);
  append(bytes, face_index, 4);
  for (const auto c : coords) append(bytes, static_cast<std::uint16_t>(c), 2);
  return marblewick_base::siphash13(bytes);
}

std::optional<Profile> Cache::get(std::uint64_t key, const fonts::FaceRef& font,
                                  std::span<const std::int16_t> coords, std::uint32_t glyph) {
  if (profiles_.size() > kMaxProfiles) profiles_.clear();
  const auto at = std::pair{key, glyph};
  if (const auto it = profiles_.find(at); it != profiles_.end()) return it->second;
  auto p = profile(font, coords, glyph);
  profiles_.emplace(at, p);
  return p;
}

std::optional<Cache::Measure> Cache::measure(std::uint64_t key, const fonts::FaceRef& font,
                                             std::span<const std::int16_t> coords,
                                             std::uint32_t left, std::uint32_t right) {
  const auto l = get(key, font, coords, left);
  const auto r = get(key, font, coords, right);
  if (!l || !r) return std::nullopt;
  std::vector<double> gaps;
  for (std::size_t b = kFirstPairBand; b < kBands; ++b) {
    if (l->right[b] && r->left[b]) gaps.push_back(double{*l->right[b]} + double{*r->left[b]});
  }
  if (gaps.empty()) return std::nullopt;
  const double m = *std::min_element(gaps.begin(), gaps.end());
  double sum = 0.0;
  for (const double g : gaps) sum += std::min(g - m, 0.04);
  return Measure{m, sum / static_cast<double>(gaps.size())};
}

std::optional<float> Cache::pair(std::uint64_t font_id, const fonts::FaceRef& font,
                                 std::span<const std::int16_t> coords, std::uint32_t left,
                                 std::uint32_t right) {
  const auto face = fonts::Face::open(font, coords);
  if (!face) return std::nullopt;
  const std::uint64_t key = font_key(font_id, font.index, coords);
  const auto here = measure(key, font, coords, left, right);
  if (!here) return std::nullopt;
  auto ref = references_.find(key);
  if (ref == references_.end()) {
    std::optional<Measure> found;
    for (const char32_t c : {U'o', U'O', U'n', U'H'}) {
      const auto g = face->glyph_of(c);
      if (!g) continue;
      if ((found = measure(key, font, coords, *g, *g))) break;
    }
    ref = references_.emplace(key, found).first;
  }
  if (!ref->second) return std::nullopt;
  const double rm = ref->second->smallest_gap, re = ref->second->mean_excess;
  const double m = here->smallest_gap, e = here->mean_excess;
  double v = 1000.0 * (0.5384 * (rm - m) - 0.0033 + 0.5526 * (re - e) -
                       0.1612 * (std::min(rm, 0.1) - std::min(m, 0.1)));
  if (!std::isfinite(v)) v = 0.0;
  return static_cast<float>(std::clamp(v, -400.0, 400.0));
}

}  // namespace marblewick_text::optical
