#include "libs/compose/buffer.hpp"

#include <cmath>
#include <emmintrin.h>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose {

namespace {

// Pixels converted per pool task by to_rgba8.
constexpr std::int64_t RGBA8_CHUNK = 16384;

// The thread's spare pixel storage, taken out while a scratch buffer uses it.
thread_local std::vector<Pixel> spare;

// A vector of `count` zero pixels; running out of memory is fatal.
std::vector<Pixel> zeroed_pixels(std::uint64_t count) {
  try {
    return std::vector<Pixel>(count, Pixel{0.0f, 0.0f, 0.0f, 0.0f});
  } catch (const std::bad_alloc&) {
    MW_PANIC("out of memory allocating a render buffer");
  } catch (const std::length_error&) {
    MW_PANIC("out of memory allocating a render buffer");
  }
}

// clamp(v, 0, 1) · 255 + 0.5, truncated; NaN gives 0.
std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v > 1.0f) v = 1.0f;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Four pixels to 16 bytes with the steps of to_byte: max(v, 0) (SSE2's max
// gives its second operand, 0, for NaN), min(·, 1), · 255 + 0.5, truncated.
// The same IEEE operations in the same order, so every byte equals to_byte's.
void four_to_bytes(const Pixel* src, std::uint8_t* out) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(255.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  __m128i q[4];
  for (int i = 0; i < 4; ++i) {
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(src[i].data()), zero), one);
    q[i] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
  }
  const __m128i words = _mm_packs_epi32(q[0], q[1]);
  const __m128i words2 = _mm_packs_epi32(q[2], q[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words2));
}

}  // namespace

Buffer Buffer::transparent(const marblewick_geom::Rect& rect) {
  return Buffer{rect, zeroed_pixels(rect.area())};
}

Buffer Buffer::over_background(const std::array<float, 3>& background) const {
  Buffer out{rect, std::vector<Pixel>(pixels.size())};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const Pixel& p = pixels[i];
    const float a = p[3];
    const float rest = 1.0f - a;
    out.pixels[i] = Pixel{p[0] * a + background[0] * rest, p[1] * a + background[1] * rest,
                          p[2] * a + background[2] * rest, 1.0f};
  }
  return out;
}

Rgba8Image Buffer::to_rgba8() const {
  Rgba8Image image;
  image.width = rect.width() > 0 ? static_cast<std::uint32_t>(rect.width()) : 0;
  image.height = rect.height() > 0 ? static_cast<std::uint32_t>(rect.height()) : 0;
  const std::uint64_t count = std::uint64_t{image.width} * image.height;
  try {
    image.bytes.assign(count * 4, 0);
  } catch (const std::bad_alloc&) {
    MW_PANIC("out of memory allocating an 8-bit image");
  } catch (const std::length_error&) {
    MW_PANIC("out of memory allocating an 8-bit image");
  }
  const auto n = static_cast<std::int64_t>(std::min<std::uint64_t>(count, pixels.size()));
  std::uint8_t* bytes = image.bytes.data();
  const Pixel* src = pixels.data();
  marblewick_base::parallel_for(0, n, RGBA8_CHUNK, [&](std::int64_t lo, std::int64_t hi) {
    std::int64_t i = lo;
    for (; i + 4 <= hi; i += 4) four_to_bytes(src + i, bytes + i * 4);
    for (; i < hi; ++i) {
      for (int c = 0; c < 4; ++c) bytes[i * 4 + c] = to_byte(src[i][c]);
    }
  });
  return image;
}

Buffer surface_to_buffer(const marblewick_raster::Surface& surface,
                         const marblewick_geom::Rect& rect) {
  Buffer out = Buffer::transparent(rect);
  if (!out.pixels.empty()) surface.read_rgba_into(rect, std::span<Pixel>(out.pixels));
  return out;
}

Buffer scratch_buffer(const marblewick_geom::Rect& rect) {
  const std::uint64_t count = rect.area();
  if (count > SPARE_BUFFER_PIXELS) return Buffer{rect, zeroed_pixels(count)};
  std::vector<Pixel> storage = std::exchange(spare, {});
  storage.resize(count, Pixel{0.0f, 0.0f, 0.0f, 0.0f});
  return Buffer{rect, std::move(storage)};
}

void recycle_buffer(Buffer&& buffer) {
  std::vector<Pixel> storage = std::move(buffer.pixels);
  buffer.pixels = {};
  if (storage.capacity() > SPARE_BUFFER_PIXELS) return;
  if (storage.capacity() > spare.capacity()) spare = std::move(storage);
}

}  // namespace marblewick_compose
