#include "libs/compose/flatten.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/native.hpp"
#include "libs/compose/native_lab.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/proxy.hpp"
#include "libs/compose/reduced.hpp"
#include "libs/compose/render.hpp"
#include "libs/compose/render_scope.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose {
namespace {

namespace doc = marblewick_doc;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr std::int32_t RENDER_BAND = 256;
constexpr std::uint64_t PROXY_ABOVE_PIXELS = 16777216;

bool exactly_white(const Background& background) {
  return background && (*background)[0] == 1.0f && (*background)[1] == 1.0f &&
         (*background)[2] == 1.0f;
}

}  // namespace

Buffer flatten(const doc::Document& d) { return render_tiled(d, canvas_of(d), RENDER_BAND); }

Surface flatten_to_surface(const doc::Document& d, const marblewick_color::PixelFormat& format,
                           const Background& background) {
  return composite_to_surface(d, canvas_of(d), format, background);
}

Surface composite_to_surface(const doc::Document& d, const Rect& rect,
                             const marblewick_color::PixelFormat& format,
                             const Background& background) {
  if (!background || exactly_white(background)) {
    const bool onto_white = background.has_value();
    if (auto s = native::flatten_cmyk(d, rect, format, onto_white)) return std::move(*s);
    if (auto s = native_lab::flatten_lab(d, rect, format, onto_white)) return std::move(*s);
  }
  Surface out = Surface::new_(format);
  const std::vector<float> empty_pixel = out.default_pixel();
  const auto cmyk = cmyk_space_of(d);
  if (!rect.is_empty()) {
    pattern::PreparedPatterns patterns(d.patterns, pattern::display_mode(d.mode));
    const Ctx ctx = Ctx::for_doc(d, patterns);
    const std::int64_t rows = native::flatten_band_rows(rect.width());
    const std::size_t samples = format.samples();
    for (std::int64_t y = rect.y0; y < rect.y1;) {
      const std::int64_t end =
          std::min<std::int64_t>(std::min<std::int64_t>(y + rows, std::numeric_limits<std::int32_t>::max()), rect.y1);
      const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1, static_cast<std::int32_t>(end)};
      Buffer pixels = render_tiled_with(d, band, RENDER_BAND, ctx);
      if (background) {
        const auto [br, bg, bb] = *background;
        for (Pixel& p : pixels.pixels) {
          const float a = p[3];
          p = {p[0] * a + br * (1.0f - a), p[1] * a + bg * (1.0f - a), p[2] * a + bb * (1.0f - a), 1.0f};
        }
      }
      std::vector<float> values(pixels.pixels.size() * samples, 0.0f);
      marblewick_color::convert::with_cmyk_space(cmyk, [&] {
        for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
          const std::span<float> out_px(values.data() + i * samples, samples);
          if (format.alpha && !(pixels.pixels[i][3] > 0.0f)) {
            std::copy(empty_pixel.begin(), empty_pixel.end(), out_px.begin());
          } else {
            marblewick_raster::from_rgba_into(format, pixels.pixels[i], out_px);
          }
        }
      });
      out.write_region(band, values);
      y = end;
    }
  }
  out.prune();
  return out;
}

Buffer thumbnail_buffer(const doc::Document& d, std::uint32_t max_side) {
  const Rect canvas = canvas_of(d);
  const std::uint64_t W = static_cast<std::uint64_t>(canvas.x1);
  const std::uint64_t H = static_cast<std::uint64_t>(canvas.y1);
  const std::uint64_t L = std::max<std::uint64_t>({W, H, 1});
  const float scale = std::min(static_cast<float>(max_side) / static_cast<float>(L), 1.0f);
  auto side = [&](std::uint64_t n) -> std::uint32_t {
    if (n == 0) return 1;
    const auto v = marblewick_base::saturating_round<std::uint32_t>(static_cast<float>(n) * scale);
    return std::max<std::uint32_t>(v, 1);
  };
  const std::uint32_t w = side(W);
  const std::uint32_t h = side(H);
  const std::uint64_t m = std::max<std::uint32_t>(max_side, 1);
  const std::uint64_t divisor = std::min<std::uint64_t>(2 * m, 4294967295u);
  const std::uint64_t factor = L / divisor;
  if (factor >= 2 && W * H > PROXY_ABOVE_PIXELS && proxy::proxy_faithful(d)) {
    const doc::Document small = proxy::proxy_document(d, static_cast<std::uint32_t>(factor));
    return render_reduced_in_bands(small, canvas_of(small), w, h, std::nullopt);
  }
  return render_reduced_in_bands(d, canvas, w, h, std::nullopt);
}

Rgba8Image thumbnail(const doc::Document& d, std::uint32_t max_side) {
  return thumbnail_buffer(d, max_side).to_rgba8();
}

}  // namespace marblewick_compose
