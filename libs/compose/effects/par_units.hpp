#pragma once
// Parallel work units of the effect-map builders (distance fields, sharp
// edges, bevel heights and shading, the tent blur).
//
// A builder cuts its output into units (a row, a column, one per-row list,
// one edge pixel) and each unit writes only its own slice, so the result is
// the same for any number of workers. The workers run on the shared pool
// through the libs/base parallel helpers, which carry the caller's context
// slots into them; the calling thread works too.
//
//   std::vector<float> out(w * h);
//   par_units(Work{w * h}, Units<float>{out, w},
//             [&] { return Dt1Scratch::new_(std::max(w, h)); },
//             [&](Dt1Scratch& s, std::size_t row, std::span<float> dst) { ... });
//
// Worker count: 1 when the deciding count is below its threshold (65,536
// elements; 2,048 edge pixels for the normal refinement), else the pool's
// threads (pool_threads), at most 16, and for par_units at most the unit
// count. par_units cuts the units into jobs of ceil(units / (workers * 8))
// units, taken in order from one queue; each worker makes its scratch once,
// when it takes its first job.
//
// Failures: on the calling thread alone a failing unit unwinds to the caller
// as it is. With several workers the other workers still run to the end,
// and then the call panics with "a scoped thread panicked"; the output is
// incomplete and must not be used.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

#include "libs/base/function_ref.hpp"

namespace marblewick_compose::effects {

// Below this many elements no worker besides the calling thread is used.
inline constexpr std::size_t THREADS_FROM = 65536;
// The edge-normal refinement's threshold, in edge pixels.
inline constexpr std::size_t REFINE_THREADS_FROM = 2048;
inline constexpr std::size_t MAX_WORKERS = 16;

// The deciding element count of a call (the output length or the pixel
// count of the map worked) and the count from which it uses threads.
struct Work {
  std::size_t count = 0;
  std::size_t threads_from = THREADS_FROM;
};

// Workers for `work`: 1 below its threshold, else min(pool_threads(), 16).
// Asked on every call, so a tbb::global_control or arena of 1 gives 1.
std::size_t worker_count(Work work);

// One output lent to the workers: its elements and how many make a unit
// (0 counts as 1). The last unit may be shorter.
template <class T>
struct Units {
  std::span<T> data;
  std::size_t unit_len = 1;
};

// Per-worker scratch of the builders that need none.
struct NoScratch {};
inline NoScratch no_scratch() { return {}; }

namespace par_detail {

inline std::size_t ceil_div(std::size_t a, std::size_t b) { return a / b + (a % b != 0); }

// Units [u0, u1) of an output.
template <class T>
Units<T> slice(const Units<T>& out, std::size_t u0, std::size_t u1) {
  const std::size_t size = out.data.size();
  const std::size_t begin = std::min(u0 * out.unit_len, size);
  const std::size_t end = std::min(u1 * out.unit_len, size);
  return {out.data.subspan(begin, end - begin), out.unit_len};
}

// Runs `worker` on `workers` pool tasks, the calling thread among them, and
// returns when all have ended; panics "a scoped thread panicked" afterwards
// when any of them failed.
void run_workers(std::size_t workers, marblewick_base::FunctionRef<void()> worker);

}  // namespace par_detail

// The body of one job: body(scratch, unit index, unit slice of each output)
// for every unit of the slices, in order, the first being `first_unit`. The
// first output decides the number of units. Also the whole single-worker
// path (one job over everything, first unit 0).
template <class Scratch, class Body, class... T>
void run_units(Scratch& scratch, std::size_t first_unit, Body& body, Units<T>... slices) {
  const auto& lead = std::get<0>(std::tie(slices...));
  const std::size_t units = par_detail::ceil_div(lead.data.size(), lead.unit_len);
  for (std::size_t i = 0; i < units; ++i) {
    body(scratch, first_unit + i, par_detail::slice(slices, i, i + 1).data...);
  }
}

namespace par_detail {

template <class MakeScratch, class Body, class... T>
void par_units(Work work, MakeScratch& make_scratch, Body& body, Units<T>... outputs) {
  ((outputs.unit_len = std::max<std::size_t>(outputs.unit_len, 1)), ...);
  const auto& lead = std::get<0>(std::tie(outputs...));
  const std::size_t units = ceil_div(lead.data.size(), lead.unit_len);
  if (units == 0) return;
  const std::size_t workers = std::min(worker_count(work), units);
  if (workers <= 1) {
    auto scratch = make_scratch();
    run_units(scratch, 0, body, outputs...);
    return;
  }
  const std::size_t batch = std::max<std::size_t>(ceil_div(units, workers * 8), 1);
  const std::size_t jobs = ceil_div(units, batch);
  std::atomic<std::size_t> next{0};  // the queue: jobs are taken in output order
  run_workers(workers, [&] {
    std::optional<std::invoke_result_t<MakeScratch&>> scratch;
    for (std::size_t job = next.fetch_add(1); job < jobs; job = next.fetch_add(1)) {
      if (!scratch) scratch.emplace(make_scratch());
      const std::size_t u0 = job * batch;
      const std::size_t u1 = std::min(u0 + batch, units);
      run_units(*scratch, u0, body, slice(outputs, u0, u1)...);
    }
  });
}

}  // namespace par_detail

// Runs body(scratch, unit, slice) once for every unit of `out`; returns when
// all are done. `make_scratch()` makes one worker's scratch.
template <class T, class MakeScratch, class Body>
void par_units(Work work, Units<T> out, MakeScratch make_scratch, Body body) {
  par_detail::par_units(work, make_scratch, body, out);
}

// Two outputs worked in step: unit u is unit u of each (the first output
// decides the unit count); body(scratch, unit, slice_a, slice_b).
template <class A, class B, class MakeScratch, class Body>
void par_units(Work work, Units<A> a, Units<B> b, MakeScratch make_scratch, Body body) {
  par_detail::par_units(work, make_scratch, body, a, b);
}

// A new vector of `count` elements, element i = f(i), computed in units of
// one row of `row_width` elements (0 counts as 1). Threads from 65,536
// elements.
template <class T, class F>
std::vector<T> par_fill(std::size_t count, std::size_t row_width, F f) {
  static_assert(!std::is_same_v<T, bool>, "fill bytes, not std::vector<bool>");
  std::vector<T> out(count);
  const std::size_t width = std::max<std::size_t>(row_width, 1);
  par_units(Work{count}, Units<T>{out, width}, no_scratch,
            [&](NoScratch&, std::size_t row, std::span<T> dst) {
              const std::size_t base = row * width;
              for (std::size_t k = 0; k < dst.size(); ++k) dst[k] = f(base + k);
            });
  return out;
}

// Calls row(source row, destination row) on each pair of corresponding rows
// of `width` elements (a final partial row included; as many pairs as the
// shorter side has rows). Nothing when `width` is 0. From 65,536 source
// elements the rows are cut into one contiguous block per worker, ceil(rows
// / workers) rows each, one pool task per block.
void rows_par(std::span<const float> src, std::span<float> dst, std::size_t width,
              marblewick_base::FunctionRef<void(std::span<const float>, std::span<float>)> row);

}  // namespace marblewick_compose::effects
