#include "libs/compose/effects/par_units.hpp"

#include <atomic>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"

namespace marblewick_compose::effects {

std::size_t worker_count(Work work) {
  if (work.count < work.threads_from) return 1;
  return std::min(marblewick_base::pool_threads(), MAX_WORKERS);
}

namespace par_detail {

void run_workers(std::size_t workers, marblewick_base::FunctionRef<void()> worker) {
  // A failing worker stops taking jobs while the others drain the queue, as
  // they would if each had its own thread; the failure is reported once all
  // have ended, since the output is then incomplete.
  std::atomic<bool> failed{false};
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(workers), [&](std::int64_t) {
    try {
      worker();
    } catch (...) {
      failed.store(true, std::memory_order_relaxed);
    }
  });
  if (failed.load()) MW_PANIC("a scoped thread panicked");
}

}  // namespace par_detail

void rows_par(std::span<const float> src, std::span<float> dst, std::size_t width,
              marblewick_base::FunctionRef<void(std::span<const float>, std::span<float>)> row) {
  if (width == 0) return;
  // Rows [r0, r1) of both sides, a final partial row included.
  auto run_rows = [&](std::size_t r0, std::size_t r1) {
    for (std::size_t r = r0; r < r1; ++r) {
      const std::size_t begin = r * width;
      if (begin >= src.size() || begin >= dst.size()) return;
      row(src.subspan(begin, std::min(width, src.size() - begin)),
          dst.subspan(begin, std::min(width, dst.size() - begin)));
    }
  };
  const std::size_t pairs =
      std::min(par_detail::ceil_div(src.size(), width), par_detail::ceil_div(dst.size(), width));
  const std::size_t workers = worker_count(Work{src.size()});
  if (workers <= 1) {
    run_rows(0, pairs);
    return;
  }
  // Every row costs the same, so each worker takes one contiguous block. The
  // block height counts whole source rows (at least one, so a row wider than
  // the source still forms a block); the last block takes the partial row.
  const std::size_t whole_rows = src.size() / width;
  const std::size_t block = std::max<std::size_t>(par_detail::ceil_div(whole_rows, workers), 1);
  const std::size_t blocks = par_detail::ceil_div(pairs, block);
  std::atomic<bool> failed{false};
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(blocks), [&](std::int64_t b) {
    const std::size_t r0 = static_cast<std::size_t>(b) * block;
    try {
      run_rows(r0, std::min(r0 + block, pairs));
    } catch (...) {
      failed.store(true, std::memory_order_relaxed);
    }
  });
  if (failed.load()) MW_PANIC("a scoped thread panicked");
}

}  // namespace marblewick_compose::effects
