#pragma once
// Row chunks and indexed maps on the shared data-parallel pool, a thin
// layer over the base helpers. Results are kept per index, so anything
// combined from them is the same for every thread count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "libs/base/parallel.hpp"

namespace marblewick_raw::par {

// Rows per chunk for a row kernel writing an image `width` wide: 65536 /
// width cut to 1..256 (1 when the width passes 65536).
constexpr std::size_t rows_per_chunk(std::size_t width) {
  if (width > 65536) return 1;
  const std::size_t r = 65536 / (width == 0 ? 1 : width);
  return r < 1 ? 1 : (r > 256 ? 256 : r);
}

// kernel(k, chunk) for every consecutive chunk of `data` (`chunk_len`
// values, 0 counting as 1; the last chunk holds the rest).
template <class T, class F>
void chunks_mut(std::span<T> data, std::size_t chunk_len, F&& kernel) {
  if (chunk_len == 0) chunk_len = 1;
  const std::size_t n = (data.size() + chunk_len - 1) / chunk_len;
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(n), [&](std::int64_t k) {
    const std::size_t lo = static_cast<std::size_t>(k) * chunk_len;
    const std::size_t len = lo + chunk_len <= data.size() ? chunk_len : data.size() - lo;
    kernel(static_cast<std::size_t>(k), data.subspan(lo, len));
  });
}

// The number of consecutive chunks one task of chunks_mut_limited runs in
// order: 1 when `limit` reaches `threads`, else max(1, ceil(chunks / limit)).
constexpr std::size_t group_length(std::size_t chunks, std::size_t limit, std::size_t threads) {
  if (limit >= threads) return 1;
  const std::size_t l = limit == 0 ? chunks : (chunks + limit - 1) / limit;
  return l < 1 ? 1 : l;
}

// Like chunks_mut, with at most `limit` chunks in work at once: groups of
// group_length() consecutive chunks run in parallel, each group in order,
// every chunk with its own global index.
template <class T, class F>
void chunks_mut_limited(std::span<T> data, std::size_t chunk_len, std::size_t limit, F&& kernel) {
  if (chunk_len == 0) chunk_len = 1;
  const std::size_t n = (data.size() + chunk_len - 1) / chunk_len;
  const std::size_t group = group_length(n, limit, marblewick_base::pool_threads());
  const std::size_t groups = (n + group - 1) / group;
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(groups), [&](std::int64_t g) {
    for (std::size_t k = static_cast<std::size_t>(g) * group; k < n && k < (g + 1) * group; ++k) {
      const std::size_t lo = k * chunk_len;
      const std::size_t len = lo + chunk_len <= data.size() ? chunk_len : data.size() - lo;
      kernel(k, data.subspan(lo, len));
    }
  });
}

// The results of kernel(i) for i in 0..count, in index order.
template <class F>
auto map(std::size_t count, F&& kernel) -> std::vector<decltype(kernel(std::size_t{}))> {
  using R = decltype(kernel(std::size_t{}));
  std::vector<std::optional<R>> slots(count);
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(count), [&](std::int64_t i) {
    slots[static_cast<std::size_t>(i)].emplace(kernel(static_cast<std::size_t>(i)));
  });
  std::vector<R> out;
  out.reserve(count);
  for (auto& s : slots) out.push_back(std::move(*s));
  return out;
}

}  // namespace marblewick_raw::par
