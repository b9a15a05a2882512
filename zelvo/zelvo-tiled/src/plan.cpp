#include "zelvo/zelvo-tiled/src/plan.hpp"

#include <algorithm>

#include "zelvo/zelvo-tiled/src/checked.hpp"

namespace zelvo_tiled {

namespace {

// Bytes one worker needs at tile side `side` (with `extra` halo pixels per
// dimension), or the name of the step that overflowed.
std::expected<std::uint64_t, Error> worker_bytes(const TiledRequest& request, std::uint64_t side,
                                                 std::uint64_t extra) {
  const std::uint64_t edge = side + extra;  // both below 2^33: no overflow
  auto pixels = checked::mul(edge, edge, "worker pixels");
  if (!pixels) return pixels;
  if (request.source_bound) *pixels = std::max(*pixels, *request.source_bound);
  auto bytes = checked::mul(*pixels, request.bytes_per_pixel, "worker pixel bytes");
  if (!bytes) return bytes;
  auto planes = checked::mul(*bytes, request.planes, "working planes");
  if (!planes) return planes;
  return checked::add(*planes, request.workspace, "worker workspace");
}

}  // namespace

std::expected<TiledPlan, Error> plan(const TiledRequest& request, const TiledBudget& budget) {
  if (request.width == 0 || request.height == 0 || request.bytes_per_pixel == 0 ||
      request.planes == 0 || budget.max_workers == 0 || budget.max_side == 0) {
    return std::unexpected(Error::invalid("empty operation or budget"));
  }
  if (request.kind == kKindExactSolve && !request.solver_registered) {
    return std::unexpected(Error::invalid("exact bounded global solver not registered"));
  }
  if (request.kind == kKindRemap && !request.source_bound) {
    return std::unexpected(Error::invalid("remap source bound missing"));
  }

  std::uint32_t side = std::min(std::max(request.width, request.height), budget.max_side);
  const std::uint64_t extra = request.kind == kKindHalo ? 2 * std::uint64_t{request.halo} : 0;
  const bool base_fits = budget.bytes >= request.base_bytes;
  const std::uint64_t spare = base_fits ? budget.bytes - request.base_bytes : 0;

  for (;;) {
    auto per_worker = worker_bytes(request, side, extra);
    if (!per_worker) {
      if (side >= 2) {
        side /= 2;
        continue;
      }
      return std::unexpected(std::move(per_worker.error()));
    }
    if (base_fits && *per_worker <= spare) {
      const std::uint64_t workers64 =
          std::min<std::uint64_t>(budget.max_workers, spare / *per_worker);
      auto all_workers = checked::mul(*per_worker, workers64, "workers");
      if (!all_workers) return std::unexpected(std::move(all_workers.error()));
      auto total = checked::add(*all_workers, request.base_bytes, "working total");
      if (!total) return std::unexpected(std::move(total.error()));
      return TiledPlan{
          .request = request,
          .per_worker = *per_worker,
          .total = *total,
          .reserve_bytes = request.reserve_bytes,
          .side = side,
          .workers = static_cast<std::uint32_t>(workers64),  // at most max_workers
      };
    }
    if (side > 1) {
      side /= 2;
      continue;
    }
    auto needed = checked::add(request.base_bytes, *per_worker, "minimum work");
    if (!needed) return std::unexpected(std::move(needed.error()));
    return std::unexpected(
        Error::resource(Resource::WorkingRam, *needed, budget.bytes, request.operation));
  }
}

}  // namespace zelvo_tiled
