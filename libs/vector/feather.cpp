#include "libs/vector/feather.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/raster/allocation_error.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace marblewick_vector::feather {

namespace {

// Online processors as the system reports them, at most MAX_THREADS; 1 when
// the count cannot be read.
std::size_t thread_count() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (online <= 0) return 1;
  return std::min(static_cast<std::size_t>(online), MAX_THREADS);
}

// One extended-box pass: out[k] = (window sum over k - n..k + n plus alpha
// times the two values just outside) / (2n + 1 + 2 alpha), ends repeated.
// The window sum runs in 64 bits, so for a constant line it stays exact (at
// most 2001 copies of a 24-bit value) and the line comes back unchanged.
void box_pass(std::span<float> line, std::span<float> copy, Kernel kernel) {
  const std::int64_t len = static_cast<std::int64_t>(line.size());
  std::copy(line.begin(), line.end(), copy.begin());
  const float* src = copy.data();
  const auto at = [&](std::int64_t j) {
    return double{src[std::clamp<std::int64_t>(j, 0, len - 1)]};
  };
  const std::int64_t n = kernel.n;
  const double alpha = kernel.alpha;
  const double norm = static_cast<double>(2 * n + 1) + 2.0 * alpha;
  double sum = 0.0;
  for (std::int64_t j = -n; j <= n; ++j) sum += at(j);
  // The same steps with and without clamping: positions whose whole reach
  // k - n - 1 .. k + n + 1 lies inside the line index it directly.
  const std::int64_t inner_lo = std::min(n + 1, len);
  const std::int64_t inner_hi = std::max(inner_lo, len - n - 1);
  std::int64_t k = 0;
  for (; k < inner_lo; ++k) {
    line[static_cast<std::size_t>(k)] =
        static_cast<float>((sum + alpha * (at(k - n - 1) + at(k + n + 1))) / norm);
    sum += at(k + n + 1);
    sum -= at(k - n);
  }
  for (; k < inner_hi; ++k) {
    const double ahead = src[k + n + 1];
    line[static_cast<std::size_t>(k)] =
        static_cast<float>((sum + alpha * (double{src[k - n - 1]} + ahead)) / norm);
    sum += ahead;
    sum -= src[k - n];
  }
  for (; k < len; ++k) {
    line[static_cast<std::size_t>(k)] =
        static_cast<float>((sum + alpha * (at(k - n - 1) + at(k + n + 1))) / norm);
    sum += at(k + n + 1);
    sum -= at(k - n);
  }
}

}  // namespace

Kernel kernel(float radius) {
  const double r = std::min(radius, MAX_RADIUS);
  const double m = r * r / 3.0;
  const auto third = [](double k) { return k * (k + 1.0) / 3.0; };
  double n = std::max(std::floor((std::sqrt(12.0 * m + 1.0) - 1.0) / 2.0), 0.0);
  while (n > 0.0 && third(n) > m) n -= 1.0;
  while (third(n + 1.0) <= m) n += 1.0;
  double alpha = (third(n) - m) * (2.0 * n + 1.0) / (2.0 * m - 2.0 * (n + 1.0) * (n + 1.0));
  alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
  return {marblewick_base::saturating_cast<std::uint32_t>(n), static_cast<float>(alpha)};
}

void blur_line(std::span<float> line, std::span<float> copy, Kernel kernel) {
  if (line.empty()) return;
  if (copy.size() < line.size()) MW_PANIC("feather::blur_line: line buffer shorter than the line");
  for (int pass = 0; pass < 3; ++pass) box_pass(line, copy, kernel);
}

void blur_rows_chunk(std::span<float> rows, std::size_t row_len, Kernel kernel) {
  if (row_len == 0) return;
  std::vector<float> copy(row_len);
  for (std::size_t start = 0; start + row_len <= rows.size(); start += row_len) {
    blur_line(rows.subspan(start, row_len), copy, kernel);
  }
}

void blur_rows(std::span<float> values, std::size_t row_len, Kernel kernel) {
  if (row_len == 0 || values.empty()) return;
  const std::size_t rows = values.size() / row_len;
  if (values.size() <= PARALLEL_VALUES) {
    blur_rows_chunk(values, row_len, kernel);
    return;
  }
  const std::size_t k = std::min(std::max<std::size_t>(rows, 1), thread_count());
  if (k <= 1) {
    blur_rows_chunk(values, row_len, kernel);
    return;
  }
  const std::size_t per_chunk = (rows + k - 1) / k;
  const std::int64_t chunks = static_cast<std::int64_t>((rows + per_chunk - 1) / per_chunk);
  marblewick_base::parallel_for_each(chunks, [&](std::int64_t i) {
    const std::size_t first = static_cast<std::size_t>(i) * per_chunk;
    const std::size_t count = std::min(per_chunk, rows - first);
    blur_rows_chunk(values.subspan(first * row_len, count * row_len), row_len, kernel);
  });
}

void transpose_into(std::span<const float> src, std::size_t width, std::size_t height,
                    std::span<float> dst) {
  constexpr std::size_t B = 32;
  for (std::size_t by = 0; by < height; by += B) {
    const std::size_t ey = std::min(by + B, height);
    for (std::size_t bx = 0; bx < width; bx += B) {
      const std::size_t ex = std::min(bx + B, width);
      for (std::size_t y = by; y < ey; ++y) {
        for (std::size_t x = bx; x < ex; ++x) dst[x * height + y] = src[y * width + x];
      }
    }
  }
}

void gaussian_sequential(std::span<float> values, std::size_t width, std::size_t height,
                         Kernel kernel) {
  if (width == 0 || height == 0) return;
  const std::size_t longest = std::max(width, height);
  std::vector<float> line;
  std::vector<float> copy;
  const auto reserved =
      marblewick_raster::try_allocate(std::uint64_t{2} * longest * sizeof(float), [&] {
        line.resize(longest);
        copy.resize(longest);
      });
  if (!reserved) return;
  for (std::size_t y = 0; y < height; ++y) {
    blur_line(values.subspan(y * width, width), copy, kernel);
  }
  const std::span<float> column(line.data(), height);
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t y = 0; y < height; ++y) column[y] = values[y * width + x];
    blur_line(column, copy, kernel);
    for (std::size_t y = 0; y < height; ++y) values[y * width + x] = column[y];
  }
}

void gaussian(std::span<float> values, std::size_t width, std::size_t height, float radius) {
  if (width == 0 || height == 0) return;
  const auto count = marblewick_base::checked_mul(std::uint64_t{width}, std::uint64_t{height});
  if (!count || *count != values.size()) return;
  if (!std::isfinite(radius) || !(radius > 0.0f)) return;
  const Kernel k = kernel(radius);

  std::vector<float> scratch;
  const auto reserved = marblewick_raster::try_allocate(*count * sizeof(float),
                                                        [&] { scratch.resize(values.size()); });
  if (!reserved) {
    gaussian_sequential(values, width, height, k);
    return;
  }
  blur_rows(values, width, k);
  transpose_into(values, width, height, scratch);
  blur_rows(scratch, height, k);
  transpose_into(scratch, height, width, values);
}

}  // namespace marblewick_vector::feather
