#include "libs/compose/effects/blur.hpp"

#include <algorithm>
#include <cmath>

#include "libs/compose/effects/par_units.hpp"

namespace marblewick_compose::effects {

namespace {

// Width of one box of a blur of `size` pixels: 1..512, NaN gives 1.
float box_width(float size) {
  if (std::isnan(size)) return 1.0f;
  return std::clamp(size, 1.0f, MAX_BLUR_SIZE);
}

// Taps on each side of the centre of one box of width `bw`.
std::int64_t box_half(float bw) {
  return std::max(static_cast<std::int64_t>(std::ceil(0.5f * bw - 0.5f)), std::int64_t{0});
}

}  // namespace

TentKernel tent_kernel(float size) {
  const float half = box_width(size) / 2.0f;
  const auto r = static_cast<std::int32_t>(box_half(half * 2.0f));
  std::vector<float> box(2 * static_cast<std::size_t>(r) + 1);
  float sum = 0.0f;
  for (std::int32_t i = -r; i <= r; ++i) {
    const auto fi = static_cast<float>(i);
    const float overlap = std::min(fi + 0.5f, half) - std::max(fi - 0.5f, -half);
    box[static_cast<std::size_t>(i + r)] = std::max(overlap, 0.0f);
    sum += box[static_cast<std::size_t>(i + r)];
  }
  for (float& tap : box) tap /= sum;

  TentKernel kernel;
  kernel.radius = 2 * r;
  kernel.taps.assign(box.size() * 2 - 1, 0.0f);
  for (std::size_t i = 0; i < box.size(); ++i) {
    for (std::size_t j = 0; j < box.size(); ++j) kernel.taps[i + j] += box[i] * box[j];
  }
  return kernel;
}

void box_line(std::span<const double> source, std::int64_t first, std::span<double> destination,
              float size) {
  const float bw = box_width(size);
  const std::int64_t e = box_half(bw);
  const auto n = static_cast<std::int64_t>(source.size());
  const auto at = [&](std::int64_t p) {
    return p >= 0 && p < n ? source[static_cast<std::size_t>(p)] : 0.0;
  };
  if (e == 0) {
    for (std::size_t i = 0; i < destination.size(); ++i) {
      destination[i] = at(first + static_cast<std::int64_t>(i));
    }
    return;
  }
  const double end_weight =
      std::clamp(0.5 * static_cast<double>(bw) - (static_cast<double>(e) - 0.5), 0.0, 1.0);
  const double width = bw;

  // The interior of the box centred on c is c − e + 1 ..= c + e − 1; `last`
  // is the last non-zero sample that entered it.
  std::int64_t c = first;
  double interior = 0.0;
  std::int64_t last = c - e;  // none yet
  for (std::int64_t p = c - e + 1; p <= c + e - 1; ++p) {
    const double s = at(p);
    interior += s;
    if (s != 0.0) last = p;
  }
  for (std::size_t i = 0; i < destination.size(); ++i, ++c) {
    destination[i] = (end_weight * (at(c - e) + at(c + e)) + interior) / width;
    const double entering = at(c + e);
    interior += entering;
    interior -= at(c - e + 1);
    if (entering != 0.0) last = c + e;
    if (last < c - e + 2) interior = 0.0;  // nothing non-zero left inside
  }
}

void tent_fast(std::span<const float> source, std::span<float> destination, float size) {
  const float bw = box_width(size);
  const std::int64_t e = box_half(bw);
  // Per-thread line buffers, reused across rows.
  thread_local std::vector<double> row;
  thread_local std::vector<double> spread;
  thread_local std::vector<double> out;
  row.assign(source.begin(), source.end());
  spread.resize(source.size() + 2 * static_cast<std::size_t>(e));
  out.resize(source.size());
  box_line(row, -e, spread, bw);
  box_line(spread, e, out, bw);
  const std::size_t count = std::min(source.size(), destination.size());
  for (std::size_t i = 0; i < count; ++i) destination[i] = static_cast<float>(out[i]);
}

void tent(Map& map, float size) {
  if (box_half(box_width(size)) == 0) return;
  const std::size_t w = map.width;
  const std::size_t h = map.height;
  if (w == 0 || h == 0 || map.data.size() / w != h || map.data.size() % w != 0) return;
  const auto blur_row = [size](std::span<const float> src, std::span<float> dst) {
    tent_fast(src, dst, size);
  };
  // Rows, then the columns as rows of the transposed map, so both passes
  // walk contiguous memory.
  std::vector<float> rows(map.data.size());
  rows_par(map.data, rows, w, blur_row);
  const std::vector<float> across = transpose_map(rows, w, h);
  std::vector<float> columns(across.size());
  rows_par(across, columns, h, blur_row);
  map.data = transpose_map(columns, h, w);
}

}  // namespace marblewick_compose::effects
