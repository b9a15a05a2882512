#include "zelvo/zelvo-tiled/src/tiles.hpp"

#include <algorithm>

#include "libs/base/panic.hpp"

namespace zelvo_tiled {

namespace {

std::uint64_t div_up(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

Tiles::Tiles(std::uint32_t width, std::uint32_t height, std::uint32_t side, std::uint32_t halo)
    : width_(width), height_(height), side_(side), halo_(halo) {
  if (side == 0) MW_PANIC("tile side must be at least 1: plan() never gives 0");
  columns_ = div_up(width, side);
  end_ = columns_ * div_up(height, side);  // each factor below 2^32
}

std::optional<PlannedTile> Tiles::next() {
  if (next_ >= end_) return std::nullopt;
  const std::uint64_t i = next_++;
  // x = side × column lies inside the area (column < width ÷ side rounded
  // up), so it fits 32 bits; the halo's far edges are summed in 64 bits.
  const std::uint64_t x = std::uint64_t{side_} * (i % columns_);
  const std::uint64_t y = std::uint64_t{side_} * (i / columns_);
  const std::uint64_t w = std::min<std::uint64_t>(side_, width_ - x);
  const std::uint64_t h = std::min<std::uint64_t>(side_, height_ - y);
  const std::uint64_t hx = x >= halo_ ? x - halo_ : 0;
  const std::uint64_t hy = y >= halo_ ? y - halo_ : 0;
  const std::uint64_t hx_end = std::min<std::uint64_t>(x + w + halo_, width_);
  const std::uint64_t hy_end = std::min<std::uint64_t>(y + h + halo_, height_);
  return PlannedTile{
      .x = static_cast<std::uint32_t>(x),
      .y = static_cast<std::uint32_t>(y),
      .width = static_cast<std::uint32_t>(w),
      .height = static_cast<std::uint32_t>(h),
      .halo_x = static_cast<std::uint32_t>(hx),
      .halo_y = static_cast<std::uint32_t>(hy),
      .halo_width = static_cast<std::uint32_t>(hx_end - hx),
      .halo_height = static_cast<std::uint32_t>(hy_end - hy),
  };
}

}  // namespace zelvo_tiled
