#pragma once
// Planning a large tiled operation: the square tile side and the number of
// parallel workers such that every worker's pixels, working planes and fixed
// workspace fit the byte budget.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zelvo/zelvo-tiled/src/error.hpp"

namespace zelvo_tiled {

// Operation classes the planner treats specially (TiledRequest::kind).
inline constexpr std::uint32_t kKindHalo = 1;           // tiles need a halo
inline constexpr std::uint32_t kKindRemap = 4;          // needs source_bound
inline constexpr std::uint32_t kKindExactSolve = 5;     // needs solver_registered

struct TiledRequest {
  std::uint32_t kind = 0;
  std::uint32_t halo = 0;  // pixels on each side; read only for kKindHalo
  // Minimum pixel count one worker must hold (a remap's source area bound).
  std::optional<std::uint64_t> source_bound;
  std::string operation;  // display name used in errors
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes_per_pixel = 0;  // one pixel of one plane
  std::uint32_t planes = 0;           // working planes per worker
  std::uint64_t workspace = 0;        // fixed bytes per worker besides its planes
  std::uint64_t base_bytes = 0;       // once for the whole operation
  std::uint64_t reserve_bytes = 0;    // not planned; carried to the plan
  bool solver_registered = false;     // read only for kKindExactSolve

  friend bool operator==(const TiledRequest&, const TiledRequest&) = default;
};

struct TiledBudget {
  std::uint64_t bytes = 0;  // working memory the operation may use
  std::uint32_t max_workers = 0;
  std::uint32_t max_side = 0;  // largest tile side in pixels
};

struct TiledPlan {
  TiledRequest request;
  std::uint64_t per_worker = 0;  // bytes one worker needs
  std::uint64_t total = 0;       // base_bytes + per_worker * workers
  std::uint64_t reserve_bytes = 0;
  std::uint32_t side = 0;
  std::uint32_t workers = 0;

  friend bool operator==(const TiledPlan&, const TiledPlan&) = default;
};

// Tries the side max(width, height) capped at max_side, then its halvings
// down to 1; the first side at which one worker fits the budget left after
// base_bytes wins, and workers fill that budget up to max_workers.
std::expected<TiledPlan, Error> plan(const TiledRequest& request, const TiledBudget& budget);

}  // namespace zelvo_tiled
