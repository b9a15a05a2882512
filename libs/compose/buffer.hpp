#pragma once
// The compositor's working and output image, and the small services around it.
//
// A Buffer is RGBA 32-bit floats over a half-open Rect, one pixel per
// position, row by row from y0, each row from x0: pixel (x, y) is element
// (y - y0) * width + (x - x0). Colours are sRGB-encoded (not linear light) and
// alpha is straight: a colour means something only where alpha is above 0,
// and a fully transparent pixel is (0, 0, 0, 0). Values normally lie in 0..1;
// 32-bit float documents may carry colours above 1, and the operations that
// clamp say so. The pixel layout is the one Surface::read_rgba_into writes.

#include <array>
#include <cstdint>
#include <vector>

#include "libs/geom/rect.hpp"

namespace marblewick_raster {
class Surface;
}

namespace marblewick_compose {

// Red, green, blue, alpha.
using Pixel = std::array<float, 4>;

// Bytes of an 8-bit RGBA image: four per pixel, row by row. width and height
// are the source rectangle's sides (0 when negative); bytes.size() is
// width * height * 4.
struct Rgba8Image {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Buffer {
  marblewick_geom::Rect rect;
  std::vector<Pixel> pixels;  // rect.area() of them (none when rect is empty)

  // Every pixel (0, 0, 0, 0); an empty rectangle gives no pixels. Running out
  // of memory is fatal.
  static Buffer transparent(const marblewick_geom::Rect& rect);

  // The buffer a refused request gives: rect (0, 0, 0, 0), no pixels.
  static Buffer empty() { return Buffer{}; }

  std::int64_t width() const { return rect.is_empty() ? 0 : rect.width(); }
  std::int64_t height() const { return rect.is_empty() ? 0 : rect.height(); }

  // A copy flattened onto an opaque sRGB background: each pixel becomes
  // (c·a + B·(1 − a), 1) per channel, alpha not clamped first.
  Buffer over_background(const std::array<float, 3>& background) const;

  // Each channel to the byte floor(clamp(v, 0, 1) · 255 + 0.5), NaN 0,
  // converted on the pool in chunks of 16,384 pixels. Pixels the buffer lacks
  // (fewer than its rectangle) stay (0, 0, 0, 0).
  Rgba8Image to_rgba8() const;
};

// The over operation: `source` at `strength` laid on `backdrop` (Normal at
// full strength when strength is 1). With a = source alpha · strength and b
// the backdrop alpha, the result alpha is o = a + (1 − a)·b and each colour
// (source·a + backdrop·((1 − a)·b)) ÷ o; o <= 0 gives (0, 0, 0, 0). An
// effective alpha a <= 0 returns the backdrop unchanged.
inline Pixel over(const Pixel& backdrop, const Pixel& source, float strength = 1.0f) {
  const float a = source[3] * strength;
  if (a <= 0.0f) return backdrop;
  const float g = (1.0f - a) * backdrop[3];
  const float o = a + g;
  if (o <= 0.0f) return Pixel{0.0f, 0.0f, 0.0f, 0.0f};
  return Pixel{(source[0] * a + backdrop[0] * g) / o, (source[1] * a + backdrop[1] * g) / o,
               (source[2] * a + backdrop[2] * g) / o, o};
}

// The surface's pixels over `rect` as straight sRGB RGBA (read_rgba_into:
// other modes converted, CMYK through the thread's active CMYK space).
Buffer surface_to_buffer(const marblewick_raster::Surface& surface,
                         const marblewick_geom::Rect& rect);

// Largest pixel count a thread keeps as its spare (one 256 × 256 tile, 1 MiB).
inline constexpr std::uint64_t SPARE_BUFFER_PIXELS = 65536;

// A buffer over `rect` whose pixels the caller overwrites before reading any.
// Up to SPARE_BUFFER_PIXELS it reuses the thread's spare storage (taken out of
// the thread's slot, so a nested call starts from fresh storage): pixels
// beyond the spare's last length are zero, earlier ones hold stale values.
// Larger rectangles get fresh zeroed storage.
Buffer scratch_buffer(const marblewick_geom::Rect& rect);

// Hands a buffer's storage back: it becomes the thread's spare when its
// capacity is at most SPARE_BUFFER_PIXELS and larger than the current spare's;
// otherwise it is released.
void recycle_buffer(Buffer&& buffer);

}  // namespace marblewick_compose
