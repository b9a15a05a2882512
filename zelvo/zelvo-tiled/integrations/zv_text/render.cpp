// The bounded text rendering helpers, compiled into the text engine.

#include "libs/text/render/zv_text.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/render/draw.hpp"
#include "libs/text/render/kernels.hpp"
#include "libs/text/render/placement.hpp"
#include "libs/text/render/sinks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <memory>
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
    draw_decoration(d, layer, deformation, sink);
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

std::expected<void, TextError> zv_text_draw(const layout::TextLayout& layout,
                                            const marblewick_geom::Affine& transform,
                                            const marblewick_color::Color& color,
                                            const warp::Warp* deformation, GlyphSelection selection,
                                            ZvTextCoverage& sink,
                                            const marblewick_raster::interrupt::CancelCheck& cancel,
                                            std::span<const bool> skip) {
  const auto keep = [&](std::size_t i) { return i >= skip.size() || !skip[i]; };
  if (!draw_glyphs(layout, transform, sink, color, deformation, selection, &cancel, keep)) {
    return std::unexpected(kCancelled);
  }
  return {};
}

namespace {

// The box of each glyph and decoration of one colour in a record's raster,
// for culling: an item adds nothing to a window outside its columns or to a
// row other than its own and the one below it.
struct ItemBoxes {
  std::vector<std::optional<raster::Box>> boxes;
  std::size_t current = 0;
  void line(double x0, double y0, double x1, double y1) {
    if (current >= boxes.size()) boxes.resize(current + 1);
    raster::grow_box(boxes[current], x0, y0);
    raster::grow_box(boxes[current], x1, y1);
  }
};

bool touches(const std::optional<raster::Box>& b, double row, double c0, double c1, double width) {
  if (!b) return false;
  const bool rows = b->min_y < row + 1.0 && b->max_y > row - 1.0;
  if (!rows) return false;
  const bool cols = std::ceil(b->max_x) + 1.0 >= c0 && std::floor(b->min_x) - 1.0 < c1;
  // Ink right of the raster spills into the first cell of the next row.
  const bool spill = c0 == 0.0 && b->max_x >= width - 1.0 && b->min_y < row;
  return cols || spill;
}

}  // namespace

std::expected<Rendered, TextError> render_tiled(
    const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
    const marblewick_color::PixelFormat& target, marblewick_doc::text::AntiAlias antialias,
    const warp::Warp* deformation, const marblewick_raster::interrupt::CancelCheck& cancel,
    const marblewick_raster::interrupt::ProgressSink& progress) {
  marblewick_color::PixelFormat format = target;
  format.alpha = true;
  const auto coords = zv_text_coords(layout.faces, cancel);
  if (!coords) return std::unexpected(coords.error());
  const auto ink = zv_text_bounds(layout, *coords, transform, std::nullopt, deformation, cancel);
  if (!ink) return std::unexpected(ink.error());
  const auto empty = [&] { return Rendered{marblewick_geom::Rect{}, marblewick_raster::Surface::new_(format)}; };
  if (ink->x1 <= ink->x0 || ink->y1 <= ink->y0) return empty();
  marblewick_geom::Affine raster = transform;
  raster.m[4] -= ink->x0;
  raster.m[5] -= ink->y0;

  std::vector<ZvTextColor> colours;
  for (const auto& g : layout.glyphs) {
    if (cancel()) return std::unexpected(kCancelled);
    if (g.style >= layout.styles.size()) return std::unexpected("Text glyph style is unavailable");
    if (g.face >= layout.faces.size()) return std::unexpected("Text glyph font is unavailable");
    const auto& gf = layout.faces[g.face];
    const auto face = fonts::Face::open(gf.font, (*coords)[g.face]);
    if (!face) return std::unexpected("Text font data is corrupt: the face does not open");
    if (g.glyph >= face->glyph_count()) continue;
    const auto& style = layout.styles[g.style];
    if (deformation && deformation->path_frame()) {
      const double upem = face->units_per_em();
      const float advance =
          upem > 0 ? static_cast<float>(face->advance(g.glyph) * gf.size / upem) : 0.0f;
      if (!on_path(glyph_matrix(style, gf, g, layout.scale), *deformation->path_frame(), style, g,
                   advance)) {
        continue;
      }
    }
    if (auto r = zv_text_record(colours, style.color, emboldened(style, gf)); !r) {
      return std::unexpected(r.error());
    }
  }
  for (const auto& d : layout.decorations) {
    if (d.style >= layout.styles.size()) return std::unexpected("Text decoration style is unavailable");
    if (auto r = zv_text_record(colours, layout.styles[d.style].color, false); !r) {
      return std::unexpected(r.error());
    }
  }
  if (colours.empty()) return empty();

  struct Record {
    ZvTextColor colour;
    marblewick_geom::Rect box;
    marblewick_geom::Affine transform;
    std::vector<float> channels;
    std::array<float, 9> sums{};
    std::vector<std::optional<raster::Box>> items;
  };
  const std::int64_t width = std::int64_t{ink->x1} - ink->x0;
  const std::int64_t height = std::int64_t{ink->y1} - ink->y0;
  const std::size_t nc = marblewick_color::channels(format.mode);
  std::vector<Record> records;
  if (!try_alloc([&] { records.reserve(colours.size()); })) {
    return std::unexpected("Text pass metadata working RAM is unavailable");
  }
  for (const auto& c : colours) {
    auto b = zv_text_bounds(layout, *coords, raster, c.color, deformation, cancel);
    if (!b) return std::unexpected(b.error());
    marblewick_geom::Rect box = *b;
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = static_cast<std::int32_t>(std::min<std::int64_t>(box.x1, width));
    box.y1 = static_cast<std::int32_t>(std::min<std::int64_t>(box.y1, height));
    if (box.x1 <= box.x0 || box.y1 <= box.y0) continue;
    Record r{c, box, raster, {}, {}, {}};
    r.transform.m[4] -= box.x0;
    r.transform.m[5] -= box.y0;
    ItemBoxes boxes;
    boxes.boxes.resize(layout.glyphs.size() + layout.decorations.size());
    draw_glyphs(layout, r.transform, boxes, c.color, deformation, {}, nullptr,
                [&](std::size_t i) {
                  boxes.current = i;
                  return true;
                });
    r.items = std::move(boxes.boxes);
    if (c.color.mode == format.mode) {
      r.channels.assign(c.color.c.begin(), c.color.c.begin() + nc);
    } else {
      const auto rgb = c.color.to_rgb();
      r.channels = marblewick_raster::from_rgba(format, {rgb[0], rgb[1], rgb[2], 1.0f});
      r.channels.resize(std::min(r.channels.size(), nc));
    }
    records.push_back(std::move(r));
  }

  marblewick_raster::Surface surface = marblewick_raster::Surface::new_(format);
  constexpr std::int64_t kSpan = 256;
  auto row = zv_text_zeroed(static_cast<std::size_t>(kSpan) * (nc + 1));
  if (!row) return std::unexpected(row.error());
  auto cells = zv_text_zeroed(kSpan);
  if (!cells) return std::unexpected(cells.error());
  auto coverage = zv_text_zeroed(kSpan);
  if (!coverage) return std::unexpected(coverage.error());
  const std::size_t stride = nc + 1;
  for (std::int64_t y = 0; y < height; ++y) {
    if (cancel()) return std::unexpected(kCancelled);
    for (std::int64_t sx = 0; sx < width; sx += kSpan) {
      if (cancel()) return std::unexpected(kCancelled);
      const std::int64_t span = std::min(kSpan, width - sx);
      std::fill(row->begin(), row->begin() + span * static_cast<std::int64_t>(stride), 0.0f);
      for (auto& r : records) {
        if (y < r.box.y0 || y >= r.box.y1 || r.box.x1 <= sx || r.box.x0 >= sx + span) continue;
        const std::int64_t ox = std::max<std::int64_t>(r.box.x0, sx);
        const std::int64_t ex = std::min<std::int64_t>(r.box.x1, sx + span);
        const std::int64_t n = ex - ox;
        const std::uint64_t rw = static_cast<std::uint64_t>(r.box.x1 - r.box.x0);
        const std::uint64_t rh = static_cast<std::uint64_t>(r.box.y1 - r.box.y0);
        std::uint64_t offset = 0;
        if (__builtin_mul_overflow(static_cast<std::uint64_t>(y - r.box.y0), rw, &offset) ||
            __builtin_add_overflow(offset, static_cast<std::uint64_t>(ox - r.box.x0), &offset)) {
          return std::unexpected("Text coverage offset overflow");
        }
        // Items that cannot reach this window are left out; the pixels
        // stay the same.
        std::vector<bool> skip_bits(r.items.size());
        for (std::size_t i = 0; i < r.items.size(); ++i) {
          skip_bits[i] = !touches(r.items[i], static_cast<double>(y - r.box.y0),
                                  static_cast<double>(ox - r.box.x0),
                                  static_cast<double>(ex - r.box.x0), static_cast<double>(rw));
        }
        const std::unique_ptr<bool[]> skip(new bool[skip_bits.size()]);
        for (std::size_t i = 0; i < skip_bits.size(); ++i) skip[i] = skip_bits[i];
        const int passes = r.colour.bold ? 9 : 1;
        for (int u = 0; u < passes; ++u) {
          std::fill(cells->begin(), cells->end(), 0.0f);
          ZvTextCoverage sink(std::span(cells->data(), static_cast<std::size_t>(n)), cancel, rw,
                              rh, offset);
          const GlyphSelection sel = u == 0
              ? GlyphSelection{GlyphSelection::Kind::Plain, 0}
              : GlyphSelection{GlyphSelection::Kind::Bold, static_cast<std::size_t>(u - 1)};
          if (auto d = zv_text_draw(layout, r.transform, r.colour.color, deformation, sel, sink,
                                    cancel, std::span<const bool>(skip.get(), skip_bits.size()));
              !d) {
            return std::unexpected(d.error());
          }
          if (sink.stopped()) {
            return std::unexpected("Text coverage geometry exceeds finite addressable raster arithmetic");
          }
          for (std::int64_t i = 0; i < n; ++i) {
            r.sums[u] += (*cells)[static_cast<std::size_t>(i)];
            const float v = std::min(std::fabs(r.sums[u]), 1.0f);
            (*coverage)[static_cast<std::size_t>(i)] =
                u == 0 ? v : std::max((*coverage)[static_cast<std::size_t>(i)], v);
          }
        }
        const float alpha =
            std::isnan(r.colour.color.alpha) ? 0.0f : std::clamp(r.colour.color.alpha, 0.0f, 1.0f);
        composite(std::span(row->data() + (ox - sx) * static_cast<std::int64_t>(stride),
                            static_cast<std::size_t>(n) * stride),
                  std::span<const float>(coverage->data(), static_cast<std::size_t>(n)), nc,
                  antialias, alpha, r.channels);
      }
      for (std::int64_t i = 0; i < span; ++i) {
        unpremultiply(std::span(row->data() + i * static_cast<std::int64_t>(stride), stride), nc,
                      format.sample);
      }
      const auto nonzero = [&](float v) {
        switch (format.sample) {
          case marblewick_color::SampleType::U8:
            return std::clamp(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f) >= 1.0f;
          case marblewick_color::SampleType::U16:
            return std::clamp(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f, 0.0f, 65535.0f) >= 1.0f;
          case marblewick_color::SampleType::F32: return std::bit_cast<std::uint32_t>(v) != 0;
        }
        return true;
      };
      const auto seg = std::span<const float>(row->data(), static_cast<std::size_t>(span) * stride);
      if (std::any_of(seg.begin(), seg.end(), nonzero)) {
        const marblewick_geom::Rect where{static_cast<std::int32_t>(ink->x0 + sx),
                                          static_cast<std::int32_t>(ink->y0 + y),
                                          static_cast<std::int32_t>(ink->x0 + sx + span),
                                          static_cast<std::int32_t>(ink->y0 + y + 1)};
        if (auto w = surface.try_write_region(where, seg); !w) {
          return std::unexpected(fmt::format("Text output storage allocation failed: {}", w.error().message()));
        }
      }
      if (cancel()) return std::unexpected(kCancelled);
    }
    const float done = static_cast<float>(y + 1) / static_cast<float>(height);
    if (std::isfinite(done)) progress(std::min(done, 1.0f));
  }
  if (cancel()) return std::unexpected(kCancelled);
  return Rendered{*ink, std::move(surface)};
}

}  // namespace marblewick_text::render
