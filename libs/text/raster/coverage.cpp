#include "libs/text/raster/coverage.hpp"

#include "libs/base/num_cast.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace marblewick_text::raster {

namespace {

// 2^-150: below the smallest positive 32-bit float, so "≤ it" means "≤ 0"
// for values narrowed to 32 bits.
constexpr double kTiny = 0x1p-150;

struct RowWriter {
  const CellWindow& w;
  std::uint64_t row_start;

  void add(std::uint64_t column, float v) const {
    const std::uint64_t k = row_start + column;
    if (k >= w.start && k - w.start < w.cells.size()) w.cells[k - w.start] += v;
  }
};

}  // namespace

CellWalk add_segment_area(const CellWindow& w, double x0, double y0, double x1, double y1,
                          const marblewick_base::FunctionRef<bool()>* cancelled) {
  if (cancelled && (*cancelled)()) return CellWalk::Cancelled;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    return CellWalk::NonFinite;
  }
  if (y0 == y1) return CellWalk::Done;
  const bool down = y0 < y1;
  const float xa = static_cast<float>(down ? x0 : x1), ya = static_cast<float>(down ? y0 : y1);
  const float xb = static_cast<float>(down ? x1 : x0), yb = static_cast<float>(down ? y1 : y0);
  if (!std::isfinite(xa) || !std::isfinite(ya) || !std::isfinite(xb) || !std::isfinite(yb)) {
    return CellWalk::NonFinite;
  }
  if (ya == yb) return CellWalk::Done;
  const float height = static_cast<float>(w.height);
  if (static_cast<double>(yb) <= kTiny || height <= ya) return CellWalk::Done;
  const float s = (xb - xa) / (yb - ya);
  if (!std::isfinite(s)) return CellWalk::Unwalkable;
  const float yl = std::min(yb, height);
  float top = ya <= 0.0f ? 0.0f : ya;
  if (yl <= top || w.width == 0 || w.cells.empty()) return CellWalk::Done;
  std::uint64_t r = marblewick_base::saturating_cast<std::uint64_t>(std::floor(top));
  const std::uint64_t last_row = (w.start + (w.cells.size() - 1)) / w.width;
  if (last_row < r) return CellWalk::Done;
  float x = static_cast<double>(ya) < -kTiny ? xa - ya * s : xa;
  const float width = static_cast<float>(w.width);
  const float d_sign = down ? 1.0f : -1.0f;
  for (;;) {
    if (cancelled && (*cancelled)()) return CellWalk::Cancelled;
    const float b = std::min(static_cast<float>(r + 1), yl);
    if (b <= top) return CellWalk::Unwalkable;
    const float dy = b - top;
    const float d = d_sign * dy;
    const float xn = x + dy * s;
    // NaN gives 0.
    const auto clamp_x = [width](float v) { return v > 0.0f ? std::min(v, width) : 0.0f; };
    const float xl = clamp_x(std::min(x, xn)), xr = clamp_x(std::max(x, xn));
    const RowWriter row{w, r * w.width};
    const auto c0 = marblewick_base::saturating_cast<std::uint64_t>(std::floor(xl));
    const auto c1 = marblewick_base::saturating_cast<std::uint64_t>(std::ceil(xr));
    if (c1 > c0 + 1) {
      const float inv = 1.0f / (xr - xl);
      const float f0 = xl - static_cast<float>(c0);
      const float a0 = inv / 2.0f * (1.0f - f0) * (1.0f - f0);
      const float fm = xr - static_cast<float>(c1) + 1.0f;
      const float am = inv / 2.0f * fm * fm;
      row.add(c0, d * a0);
      if (c1 == c0 + 2) {
        row.add(c0 + 1, d * (1.0f - a0 - am));
      } else {
        const float a1 = inv * (1.5f - f0);
        row.add(c0 + 1, d * (a1 - a0));
        for (std::uint64_t j = c0 + 2; j + 2 <= c1; ++j) row.add(j, d * inv);
        const float a2 = a1 + inv * static_cast<float>(c1 - c0 - 3);
        row.add(c1 - 1, d * (1.0f - a2 - am));
      }
      row.add(c1, d * am);
    } else {
      const float m = (xl + xr) / 2.0f - static_cast<float>(c0);
      row.add(c0, d - d * m);
      row.add(c0 + 1, d * m);
    }
    if (yl <= b) return CellWalk::Done;
    ++r;
    top = b;
    x = xn;
    if (last_row < r) return CellWalk::Done;
  }
}

std::optional<Coverage> Coverage::zeroed(std::size_t width, std::size_t height) {
  std::size_t cells = 0;
  if (__builtin_mul_overflow(width, height, &cells) || __builtin_add_overflow(cells, 2, &cells)) {
    return std::nullopt;
  }
  try {
    return Coverage(std::vector<float>(cells, 0.0f), width, height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

void Coverage::line(double x0, double y0, double x1, double y1) {
  // Past 2^24 rows a 32-bit row step no longer advances: such a segment is
  // skipped whole, as a non-finite one is, before it adds any row.
  constexpr float kLastExactRow = 16777216.0f;
  const float bottom = std::min(static_cast<float>(std::max(y0, y1)),
                                static_cast<float>(height_));
  if (bottom > kLastExactRow) return;
  const CellWindow window{acc_, 0, width_, height_};
  (void)add_segment_area(window, x0, y0, x1, y1);
}

std::optional<std::vector<float>> Coverage::finish() && {
  const std::size_t n = width_ * height_;
  std::vector<float> out;
  if (n == 0) return out;
  try {
    out.reserve(n);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    sum += acc_[i];
    out.push_back(std::min(std::fabs(sum), 1.0f));
  }
  acc_ = {};
  return out;
}

}  // namespace marblewick_text::raster
