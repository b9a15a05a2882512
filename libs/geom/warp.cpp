#include "libs/geom/warp.hpp"

#include "libs/base/json/define.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace marblewick_geom::warp {

namespace {

// UTF-8 encodings of the non-ASCII white-space characters (U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
constexpr std::string_view unicode_spaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// The text without white space, ASCII capitals made small; other bytes
// are kept as they are.
std::string fold_style_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == ' ' || (byte >= 0x09 && byte <= 0x0D)) {
      ++i;
      continue;
    }
    if (byte >= 0x80) {
      const std::string_view rest = text.substr(i);
      const auto space = std::find_if(std::begin(unicode_spaces), std::end(unicode_spaces),
                                      [&](std::string_view s) { return rest.starts_with(s); });
      if (space != std::end(unicode_spaces)) {
        i += space->size();
        continue;
      }
    }
    out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : text[i]);
    ++i;
  }
  return out;
}

bool equals_folded(std::string_view folded, std::string_view name) {
  return folded.size() == name.size() &&
         std::equal(folded.begin(), folded.end(), name.begin(), [](char a, char b) {
           const char lower = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
           return a == lower;
         });
}

std::size_t clamp_patch_count(std::size_t n) { return std::clamp<std::size_t>(n, 1, max_patches); }

std::optional<StyleWarp> style_warp_of(const Warp& w) {
  return StyleWarp::new_(w.style, w.vertical, w.bounds, w.bend, w.h_distort, w.v_distort);
}

// Where the undistorted mesh over the bounds puts control line q of a knot
// list: the thirds of each knot interval, spread over [lo, hi].
double undistorted(const std::vector<double>& knots, std::size_t q, double lo, double hi) {
  const std::size_t c = std::min(q / 3, knots.size() - 2);
  const double m = static_cast<double>(q - 3 * c);
  const double t = knots[c] + m * (knots[c + 1] - knots[c]) / 3.0;
  return lo + t * (hi - lo);
}

bool near(double actual, double expected) {
  const double tolerance = std::min(std::max(std::fabs(expected), 1.0) * 1e-9, 1e-6);
  return std::fabs(actual - expected) < tolerance;
}

}  // namespace

std::optional<WarpStyle> parse_style(std::string_view text) {
  const std::string folded = fold_style_name(text);
  if (folded.empty()) return std::nullopt;
  constexpr auto ids = json_names(WarpStyle{});
  constexpr auto descriptors = descriptor_names();
  for (std::size_t i = 0; i < warp_style_count; ++i) {
    if (equals_folded(folded, ids[i]) || equals_folded(folded, descriptors[i])) {
      return static_cast<WarpStyle>(i);
    }
  }
  return std::nullopt;
}

Point Warp::map(Point p) const {
  switch (style) {
    case WarpStyle::None:
      return p;
    case WarpStyle::Custom: {
      const auto [x0, y0, x1, y1] = bounds;
      const double width = x1 - x0;
      const double height = y1 - y0;
      if (!mesh || width <= 0.0 || height <= 0.0) return p;
      return mesh->eval((p.x - x0) / width, (p.y - y0) / height);
    }
    default: {
      const auto patch = style_warp_of(*this);
      return patch ? patch->apply(p) : p;
    }
  }
}

bool Warp::is_identity() const {
  switch (style) {
    case WarpStyle::None:
      return true;
    case WarpStyle::Custom:
      break;
    default:
      return !style_warp_of(*this).has_value();
  }
  if (!mesh) return true;
  if (!mesh->is_valid()) return false;
  const auto [x0, y0, x1, y1] = bounds;
  const std::size_t cols = mesh->columns();
  for (std::size_t row = 0; row < mesh->rows(); ++row) {
    const double y = undistorted(mesh->vs, row, y0, y1);
    for (std::size_t q = 0; q < cols; ++q) {
      const MeshPoint& p = mesh->points[row * cols + q];
      if (!near(p[0], undistorted(mesh->us, q, x0, x1)) || !near(p[1], y)) return false;
    }
  }
  return true;
}

BezierMesh Warp::to_mesh(std::size_t patch_columns, std::size_t patch_rows) const {
  if (style == WarpStyle::Custom && mesh) return *mesh;
  const std::size_t c = clamp_patch_count(patch_columns);
  const std::size_t r = clamp_patch_count(patch_rows);
  if (const auto patch = style_warp_of(*this)) {
    // Splitting keeps the surface exactly: the mesh is the preset itself.
    BezierMesh out = patch->mesh();
    for (std::size_t i = 1; i < c; ++i)
      out.split_u(static_cast<double>(i) / static_cast<double>(c));
    for (std::size_t i = 1; i < r; ++i) {
      out.transpose();
      out.split_u(static_cast<double>(i) / static_cast<double>(r));
      out.transpose();
    }
    return out;
  }
  // Nothing to show: every case left maps points unchanged, so this is the
  // undistorted mesh over the bounds.
  std::vector<double> us(c + 1);
  std::vector<double> vs(r + 1);
  for (std::size_t i = 0; i <= c; ++i) us[i] = static_cast<double>(i) / static_cast<double>(c);
  for (std::size_t i = 0; i <= r; ++i) vs[i] = static_cast<double>(i) / static_cast<double>(r);
  const auto [x0, y0, x1, y1] = bounds;
  return BezierMesh::fit(us, vs, [&](double u, double v) {
    return map(Point{x0 + u * (x1 - x0), y0 + v * (y1 - y0)});
  });
}

}  // namespace marblewick_geom::warp

MW_JSON_ENTRY_POINTS(marblewick_geom::warp::Warp);
