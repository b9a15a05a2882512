#include "libs/text/tables/warp.hpp"

#include "libs/base/num_cast.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace marblewick_text::warp {

namespace {

using marblewick_geom::Point;

constexpr std::size_t kMaxSegments = 4096;
constexpr std::uint32_t kMinSamples = 4;
constexpr std::uint32_t kMaxSamples = 128;

struct StyleName {
  std::string_view key;
  std::string_view short_name;
};

// In search order.
constexpr std::array<StyleName, 15> kStyles = {{
    {"warpArc", "arc"},
    {"warpArcLower", "arcLower"},
    {"warpArcUpper", "arcUpper"},
    {"warpArch", "arch"},
    {"warpBulge", "bulge"},
    {"warpShellLower", "shellLower"},
    {"warpShellUpper", "shellUpper"},
    {"warpFlag", "flag"},
    {"warpWave", "wave"},
    {"warpFish", "fish"},
    {"warpRise", "rise"},
    {"warpFisheye", "fisheye"},
    {"warpInflate", "inflate"},
    {"warpSqueeze", "squeeze"},
    {"warpTwist", "twist"},
}};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Point cubic_at(const marblewick_doc::vector::Segment& s, double t) {
  const double u = 1.0 - t;
  const double w0 = u * u * u, w1 = 3.0 * u * u * t, w2 = 3.0 * u * t * t, w3 = t * t * t;
  return {w0 * s[0].x + w1 * s[1].x + w2 * s[2].x + w3 * s[3].x,
          w0 * s[0].y + w1 * s[1].y + w2 * s[2].y + w3 * s[3].y};
}

double distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

std::optional<PathFrame> PathFrame::new_(const marblewick_doc::vector::Subpath& subpath,
                                         bool flip, float start) {
  const auto segments = subpath.segments();
  const std::size_t used = std::min(segments.size(), kMaxSegments);
  std::vector<Point> sampled;
  for (std::size_t i = 0; i < used; ++i) {
    const auto& s = segments[i];
    if (!std::all_of(s.begin(), s.end(), finite)) return std::nullopt;
    const double polygon = distance(s[0], s[1]) + distance(s[1], s[2]) + distance(s[2], s[3]);
    std::uint32_t m = marblewick_base::saturating_cast<std::uint32_t>(std::ceil(polygon * 0.5));
    if (m < 5) m = kMinSamples;
    if (m >= kMaxSamples) m = kMaxSamples;
    if (sampled.empty()) sampled.push_back(s[0]);
    for (std::uint32_t k = 1; k <= m; ++k) {
      sampled.push_back(cubic_at(s, static_cast<double>(k) / m));
    }
  }
  PathFrame frame;
  for (const Point& p : sampled) {
    if (!frame.points_.empty()) {
      const Point& last = frame.points_.back();
      if (std::fabs(p.x - last.x) < 1e-9 && std::fabs(p.y - last.y) < 1e-9) continue;
    }
    frame.points_.push_back(p);
  }
  if (flip) std::reverse(frame.points_.begin(), frame.points_.end());
  if (frame.points_.size() < 2) return std::nullopt;
  frame.lengths_.reserve(frame.points_.size());
  frame.lengths_.push_back(0.0);
  for (std::size_t i = 1; i < frame.points_.size(); ++i) {
    frame.lengths_.push_back(frame.lengths_.back() +
                             distance(frame.points_[i - 1], frame.points_[i]));
  }
  const double total = frame.lengths_.back();
  if (!std::isfinite(start) || !(total > 1e-6) || !std::isfinite(total)) return std::nullopt;
  frame.offset_ = start;
  return frame;
}

FrameLookup PathFrame::at(double s) const {
  // Lengths strictly below s; a NaN s compares false everywhere and gives 0.
  const std::size_t j = static_cast<std::size_t>(
      std::lower_bound(lengths_.begin(), lengths_.end(), s,
                       [](double length, double v) { return length < v; }) -
      lengths_.begin());
  const std::size_t n = points_.size();
  const std::size_t k = std::clamp<std::size_t>(j, 1, n - 1);
  const Point& p = points_[k - 1];
  const double vx = points_[k].x - p.x, vy = points_[k].y - p.y;
  const double len = std::max(std::hypot(vx, vy), 1e-12);
  const Point u{vx / len, vy / len};
  const double along = s - lengths_[k - 1];
  return {{p.x + along * u.x, p.y + along * u.y}, u};
}

std::optional<double> arc_length_at(const marblewick_doc::vector::Subpath& subpath, bool flip,
                                    double x, double y) {
  const auto frame = PathFrame::new_(subpath, flip, 0.0f);
  if (!frame) return std::nullopt;
  const auto& pts = frame->points();
  double best_e = 0.0, best = 0.0;
  bool have = false;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const double vx = pts[i + 1].x - pts[i].x, vy = pts[i + 1].y - pts[i].y;
    const double q = vx * vx + vy * vy;
    double t = 0.0;
    if (q > 0.0) t = std::clamp(((x - pts[i].x) * vx + (y - pts[i].y) * vy) / q, 0.0, 1.0);
    const double e = std::hypot(x - (pts[i].x + t * vx), y - (pts[i].y + t * vy));
    if (!have || e < best_e) {
      have = true;
      best_e = e;
      best = std::sqrt(q) * t + frame->lengths()[i];
    }
  }
  return best;
}

std::optional<std::string_view> short_style(std::string_view key) {
  if (key == "warpNone") return "none";
  for (const auto& s : kStyles) {
    if (s.key == key) return s.short_name;
  }
  return std::nullopt;
}

std::optional<std::string_view> psd_style(std::string_view name) {
  const std::string lower = ascii_lower(name);
  if (lower == "warpnone" || lower == "none") return "warpNone";
  for (const auto& s : kStyles) {
    if (ascii_lower(s.key) == lower || ascii_lower(s.short_name) == lower) return s.key;
  }
  return std::nullopt;
}

}  // namespace marblewick_text::warp
