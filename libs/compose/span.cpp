#include "libs/compose/span.hpp"

#include <algorithm>
#include <emmintrin.h>

#include "libs/compose/psblend.hpp"

namespace marblewick_compose {

using marblewick_color::blend::BlendMode;

namespace {

float noise_at(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = (x * 0x8DA6B343u) ^ (y * 0xD8163841u) ^ 0x9E3779B9u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65536.0f;
}

// Four pixels of the plain Normal blend at once, lanes holding one channel of
// each pixel. Each lane runs the scalar steps of `over` with the same IEEE
// operations in the same order (SSE2 multiplies, adds and divides round as
// scalar floats do), and the branches become selects, so every pixel equals
// its scalar result bit for bit.
void normal4(Pixel* dst, const Pixel* src, __m128 strength) {
  __m128 sr = _mm_loadu_ps(src[0].data());
  __m128 sg = _mm_loadu_ps(src[1].data());
  __m128 sb = _mm_loadu_ps(src[2].data());
  __m128 sa = _mm_loadu_ps(src[3].data());
  _MM_TRANSPOSE4_PS(sr, sg, sb, sa);
  __m128 dr = _mm_loadu_ps(dst[0].data());
  __m128 dg = _mm_loadu_ps(dst[1].data());
  __m128 db = _mm_loadu_ps(dst[2].data());
  __m128 da = _mm_loadu_ps(dst[3].data());
  _MM_TRANSPOSE4_PS(dr, dg, db, da);

  const __m128 zero = _mm_setzero_ps();
  const __m128 a = _mm_mul_ps(sa, strength);
  const __m128 g = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), a), da);
  const __m128 o = _mm_add_ps(a, g);
  // Lanes that keep the destination, and lanes that become all zero.
  const __m128 keep = _mm_or_ps(_mm_cmple_ps(sa, zero), _mm_cmple_ps(a, zero));
  const __m128 clear = _mm_andnot_ps(keep, _mm_cmple_ps(o, zero));
  const __m128 blend = _mm_andnot_ps(_mm_or_ps(keep, clear), _mm_castsi128_ps(_mm_set1_epi32(-1)));

  auto mix = [&](__m128 s, __m128 d) {
    const __m128 v = _mm_div_ps(_mm_add_ps(_mm_mul_ps(s, a), _mm_mul_ps(d, g)), o);
    return _mm_or_ps(_mm_and_ps(keep, d), _mm_and_ps(blend, v));
  };
  __m128 rr = mix(sr, dr);
  __m128 rg = mix(sg, dg);
  __m128 rb = mix(sb, db);
  __m128 ra = _mm_or_ps(_mm_and_ps(keep, da), _mm_and_ps(blend, o));
  _MM_TRANSPOSE4_PS(rr, rg, rb, ra);
  _mm_storeu_ps(dst[0].data(), rr);
  _mm_storeu_ps(dst[1].data(), rg);
  _mm_storeu_ps(dst[2].data(), rb);
  _mm_storeu_ps(dst[3].data(), ra);
}

// Normal at blend gamma 1 without Lab mixing: the compositor's common case.
void blend_plain_normal(Pixel* dst, const Pixel* src, std::size_t n, float strength) {
  const __m128 s = _mm_set1_ps(strength);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    normal4(dst + i, src + i, s);
    normal4(dst + i + 4, src + i + 4, s);
  }
  for (; i < n; ++i) {
    if (src[i][3] <= 0.0f) continue;
    dst[i] = over(dst[i], src[i], strength);
  }
}

}  // namespace

float dissolve_noise(std::int32_t x, std::int32_t y) {
  return noise_at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

void blend_span_g(std::span<Pixel> dst, std::span<const Pixel> src, std::int32_t x,
                  std::int32_t y, float strength, float gamma, BlendMode mode) {
  const std::size_t n = std::min(dst.size(), src.size());
  const psblend::Flags flags = psblend::current_flags();

  if (mode == BlendMode::Normal && gamma == 1.0f && !flags.lab_mix) {
    blend_plain_normal(dst.data(), src.data(), n, strength);
    return;
  }
  if (mode == BlendMode::Dissolve) {
    // The source shows fully or not at all, decided by the position's noise.
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    for (std::size_t i = 0; i < n; ++i) {
      const Pixel& s = src[i];
      if (s[3] <= 0.0f) continue;
      const bool shows = noise_at(ux + static_cast<std::uint32_t>(i), uy) < s[3] * strength;
      const Pixel taken{s[0], s[1], s[2], shows ? 1.0f : 0.0f};
      dst[i] = psblend::composite(BlendMode::Normal, dst[i], taken, 1.0f, flags);
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (src[i][3] <= 0.0f) continue;
    dst[i] = psblend::composite_gamma(mode, dst[i], src[i], strength, gamma, flags);
  }
}

void blend_into_fill(Buffer& dst, std::span<const Pixel> src, BlendMode mode, float opacity,
                     float fill, float gamma) {
  const std::size_t dst_len = dst.pixels.size();
  const std::size_t src_len = src.size();

  if (fill < 1.0f && psblend::fill_is_special(mode)) {
    const psblend::Flags flags = psblend::current_flags();
    const std::size_t n = std::min(dst_len, src_len);
    for (std::size_t i = 0; i < n; ++i) {
      if (src[i][3] <= 0.0f) continue;
      dst.pixels[i] = psblend::composite_fill(mode, dst.pixels[i], src[i], opacity, fill, gamma,
                                              flags);
    }
    return;
  }

  const std::int64_t width = dst.rect.width();
  const std::size_t r = width >= 1 ? static_cast<std::size_t>(width) : 1;
  const std::size_t rows = std::min((dst_len + r - 1) / r, (src_len + r - 1) / r);
  const float strength = opacity * fill;
  std::span<Pixel> all_dst(dst.pixels);
  for (std::size_t j = 0; j < rows; ++j) {
    const std::size_t start = j * r;
    const auto d = all_dst.subspan(start, std::min(r, dst_len - start));
    const auto s = src.subspan(start, std::min(r, src_len - start));
    const auto row_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(dst.rect.y0) +
                                                 static_cast<std::uint32_t>(j));
    blend_span_g(d, s, dst.rect.x0, row_y, strength, gamma, mode);
  }
}

}  // namespace marblewick_compose
