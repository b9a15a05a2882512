// The bounded text rendering helpers, compiled into the text engine.

#include "libs/text/render/zv_text.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/render/placement.hpp"
#include "libs/text/render/sinks.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <new>

namespace marblewick_text::render {

namespace {

const char* const kCancelled = "Text rendering cancelled";

template <class F>
bool try_alloc(F&& f) {
  try {
    f();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// A decoration bar's four edges, in layout pixels, through the warp sink,
// or mapped through the layer transform when there is no deformation.
template <class Sink>
void draw_bar(const layout::DecorationRect& d, const raster::Xform& layer,
              const warp::Warp* deformation, Sink& sink) {
  if (deformation) {
    WarpSink<Sink> bent(sink, *deformation, layer);
    const double xs[] = {d.x0, d.x1, d.x1, d.x0, d.x0};
    const double ys[] = {d.y0, d.y0, d.y1, d.y1, d.y0};
    for (int i = 0; i < 4; ++i) bent.line(xs[i], ys[i], xs[i + 1], ys[i + 1]);
    return;
  }
  const double xs[] = {d.x0, d.x1, d.x1, d.x0};
  const double ys[] = {d.y1, d.y1, d.y0, d.y0};
  double px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    px[i] = layer.map_x(xs[i], ys[i]);
    py[i] = layer.map_y(xs[i], ys[i]);
  }
  for (int i = 0; i < 4; ++i) sink.line(px[i], py[i], px[(i + 1) % 4], py[(i + 1) % 4]);
}

}  // namespace

std::expected<void, TextError> zv_text_check(const marblewick_raster::interrupt::CancelCheck& cancel) {
  if (cancel()) return std::unexpected(kCancelled);
  return {};
}

std::expected<Coords, TextError> zv_text_coords(
    const std::vector<layout::GlyphFace>& faces,
    const marblewick_raster::interrupt::CancelCheck& cancel) {
  Coords out;
  if (faces.empty()) return out;
  if (!try_alloc([&] { out.reserve(faces.size()); })) {
    return std::unexpected("Text font-coordinate metadata working RAM is unavailable");
  }
  for (const auto& face : faces) {
    if (cancel()) return std::unexpected(kCancelled);
    std::vector<std::int16_t> copy;
    if (!try_alloc([&] { copy.assign(face.coords.begin(), face.coords.end()); })) {
      return std::unexpected("Text font-coordinate working RAM is unavailable");
    }
    out.push_back(std::move(copy));
  }
  return out;
}

std::expected<marblewick_geom::Rect, TextError> zv_text_bounds(
    const layout::TextLayout& layout, const Coords& coords,
    const marblewick_geom::Affine& transform,
    const std::optional<marblewick_color::Color>& only_color, const warp::Warp* deformation,
    const marblewick_raster::interrupt::CancelCheck& cancel) {
  ZvTextBounds sink(cancel);
  const raster::Xform layer = to_xform(transform.m);
  const warp::PathFrame* frame = deformation ? deformation->path_frame() : nullptr;
  const warp::Warp* style_warp = deformation && !frame ? deformation : nullptr;
  for (const auto& g : layout.glyphs) {
    if (cancel()) return std::unexpected(kCancelled);
    if (g.style >= layout.styles.size()) {
      return std::unexpected("Text glyph has an invalid style index");
    }
    const auto& style = layout.styles[g.style];
    if (only_color && !(style.color == *only_color)) continue;
    if (g.face >= layout.faces.size()) return std::unexpected("Text glyph has an invalid font index");
    if (g.face >= coords.size()) return std::unexpected("Text font coordinates are missing");
    const auto& gf = layout.faces[g.face];
    const auto face = fonts::Face::open(gf.font, coords[g.face]);
    if (!face) return std::unexpected("Text font data is unavailable or corrupt: the face does not open");
    if (g.glyph >= face->glyph_count()) continue;
    raster::Xform matrix = glyph_matrix(style, gf, g, layout.scale);
    if (frame) {
      const double upem = face->units_per_em();
      const float advance =
          upem > 0 ? static_cast<float>(face->advance(g.glyph) * gf.size / upem) : 0.0f;
      const auto placed = on_path(matrix, *frame, style, g, advance);
      if (!placed) continue;
      matrix = *placed;
    }
    const auto draw = [&](const raster::Xform& m) {
      return draw_outline(*face, g.glyph, gf.size, m, layer, style_warp, sink);
    };
    bool ok = true;
    if (emboldened(style, gf)) {
      for (std::size_t j = 0; j < 8; ++j) ok = ok && draw(bold_copy(matrix, j, gf.size));
    } else {
      ok = draw(matrix);
    }
    if (!ok) return std::unexpected("Text outline rendering failed: the glyph has no outline");
  }
  for (const auto& d : layout.decorations) {
    if (cancel()) return std::unexpected(kCancelled);
    if (d.style >= layout.styles.size()) {
      return std::unexpected("Text decoration has an invalid style index");
    }
    if (only_color && !(layout.styles[d.style].color == *only_color)) continue;
    draw_bar(d, layer, deformation, sink);
  }
  if (cancel()) return std::unexpected(kCancelled);
  if (sink.non_finite()) return std::unexpected("Text geometry contains non-finite outline coordinates");
  const auto& box = sink.box();
  if (!box) return marblewick_geom::Rect{};
  if (!std::isfinite(box->min_x) || !std::isfinite(box->min_y) || !std::isfinite(box->max_x) ||
      !std::isfinite(box->max_y)) {
    return std::unexpected("Text geometry has non-finite ink bounds");
  }
  const double x0 = std::floor(box->min_x) - 1.0, y0 = std::floor(box->min_y) - 1.0;
  const double x1 = std::ceil(box->max_x) + 1.0, y1 = std::ceil(box->max_y) + 1.0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  for (const double v : {x0, y0, x1, y1}) {
    if (v < lo || v > hi) {
      return std::unexpected("Text ink exceeds the addressable document coordinate extent");
    }
  }
  if (x1 - x0 > hi || y1 - y0 > hi) {
    return std::unexpected("Text ink extent exceeds the addressable raster dimensions");
  }
  return marblewick_geom::Rect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                               static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
}

std::expected<void, TextError> zv_text_record(std::vector<ZvTextColor>& passes,
                                              const marblewick_color::Color& color, bool bold) {
  if (!std::isfinite(color.alpha)) return std::unexpected("Text colour has a non-finite alpha");
  if (color.alpha <= 0.0f) return {};
  for (auto& p : passes) {
    if (p.color == color) {
      p.bold = p.bold || bold;
      return {};
    }
  }
  if (passes.size() == passes.capacity() &&
      !try_alloc([&] { passes.reserve(std::max<std::size_t>(4, passes.size() * 2)); })) {
    return std::unexpected("Text colour-pass metadata working RAM is unavailable");
  }
  passes.push_back({color, bold});
  return {};
}

std::expected<std::vector<float>, TextError> zv_text_zeroed(std::size_t count) {
  std::vector<float> cells;
  if (!try_alloc([&] { cells.assign(count, 0.0f); })) {
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(std::uint64_t{count}, std::uint64_t{4}, &bytes)) {
      bytes = std::numeric_limits<std::uint64_t>::max();
    }
    return std::unexpected(
        fmt::format("Text rendering needs {} bytes of working RAM for a bounded strip", bytes));
  }
  return cells;
}

}  // namespace marblewick_text::render
