#pragma once
// Integer pixel rectangles and the 256-pixel tile grid.
//
// The grid divides the unbounded pixel plane into 256 x 256 cells; cell
// (tx, ty) covers 256·tx <= x < 256·tx + 256 and the same in y. A pixel's
// cell is its coordinate shifted right by 8 (floor division, so pixel -1 is
// in cell -1 and pixel -257 in cell -2). Only cell (0, 0) is anchored, at
// pixel (0, 0); negative cells are ordinary cells.

#include "libs/base/json/fields.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>

namespace marblewick_geom {

inline constexpr std::int32_t TILE_SIZE = 256;
inline constexpr int TILE_SHIFT = 8;

struct Rect;

// One grid cell. Ordered by column first, then row, so an ordered map keyed
// by it lists cells column by column: (0, 0), (0, 1), (1, 0), (1, 1).
struct TileCoord {
  std::int32_t tx = 0;  // column
  std::int32_t ty = 0;  // row

  // The cell's pixel rectangle. Exact for every cell that holds a pixel with
  // 32-bit coordinates; beyond that the edges saturate at the i32 limits.
  constexpr Rect rect() const;

  friend constexpr auto operator<=>(const TileCoord&, const TileCoord&) = default;
};

// The cells a rectangle touches, row by row (top to bottom, each row left
// to right): the walk order of every region operation of pixel storage.
// Lazy, allocation-free and division-free.
class TileRange {
 public:
  class iterator {
   public:
    using value_type = TileCoord;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;  // yields values, not references

    constexpr iterator() = default;
    constexpr TileCoord operator*() const { return {tx_, ty_}; }
    constexpr iterator& operator++() {
      if (tx_ == last_tx_) {
        tx_ = first_tx_;
        ++ty_;
      } else {
        ++tx_;
      }
      return *this;
    }
    constexpr iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend constexpr bool operator==(const iterator&, const iterator&) = default;

   private:
    friend class TileRange;
    constexpr iterator(std::int32_t tx, std::int32_t ty, std::int32_t first_tx, std::int32_t last_tx)
        : tx_(tx), ty_(ty), first_tx_(first_tx), last_tx_(last_tx) {}

    std::int32_t tx_ = 0;
    std::int32_t ty_ = 0;
    std::int32_t first_tx_ = 0;
    std::int32_t last_tx_ = 0;
  };

  // The empty sequence.
  constexpr TileRange() = default;
  // Columns first_tx..=last_tx of rows first_ty..=last_ty; the caller makes
  // sure both ranges are non-empty.
  constexpr TileRange(std::int32_t first_tx, std::int32_t last_tx, std::int32_t first_ty,
                      std::int32_t last_ty)
      : first_tx_(first_tx), last_tx_(last_tx), first_ty_(first_ty), end_ty_(last_ty + 1) {}

  constexpr iterator begin() const { return {first_tx_, first_ty_, first_tx_, last_tx_}; }
  // One past the last row; last_ty <= 2^23 - 1, so the + 1 cannot overflow.
  constexpr iterator end() const { return {first_tx_, end_ty_, first_tx_, last_tx_}; }
  constexpr bool empty() const { return first_ty_ == end_ty_; }
  constexpr std::uint64_t size() const {
    if (empty()) return 0;
    return static_cast<std::uint64_t>(std::int64_t{last_tx_} - first_tx_ + 1) *
           static_cast<std::uint64_t>(std::int64_t{end_ty_} - first_ty_);
  }

 private:
  std::int32_t first_tx_ = 0;
  std::int32_t last_tx_ = 0;
  std::int32_t first_ty_ = 0;
  std::int32_t end_ty_ = 0;
};

// A half-open pixel rectangle: x0 <= x < x1, y0 <= y < y1, y pointing down.
// Empty unless x0 < x1 and y0 < y1; an empty rectangle keeps the numbers it
// was given, so two empty rectangles need not be equal.
struct Rect {
  std::int32_t x0 = 0;  // first column inside
  std::int32_t y0 = 0;  // first row inside
  std::int32_t x1 = 0;  // first column after
  std::int32_t y1 = 0;  // first row after

  constexpr bool is_empty() const { return !(x0 < x1 && y0 < y1); }
  // In 64 bits: the span of two i32 edges does not fit an i32. Negative for
  // some empty rectangles.
  constexpr std::int64_t width() const { return std::int64_t{x1} - x0; }
  constexpr std::int64_t height() const { return std::int64_t{y1} - y0; }

  // Number of pixels: width × height, 0 when empty. At most (2^32 − 1)^2, so
  // it fits 64 unsigned bits for every rectangle.
  constexpr std::uint64_t area() const {
    if (is_empty()) return 0;
    return static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(height());
  }

  // Number of grid cells the rectangle touches (0 when empty).
  constexpr std::uint64_t tile_count() const { return tiles().size(); }

  // The cells the rectangle touches, row by row; empty when it is empty.
  constexpr TileRange tiles() const {
    if (is_empty()) return {};
    // x1 > x0 here, so x1 - 1 cannot overflow.
    return {x0 >> TILE_SHIFT, (x1 - 1) >> TILE_SHIFT, y0 >> TILE_SHIFT, (y1 - 1) >> TILE_SHIFT};
  }

  // The smallest rectangle holding both. An empty side gives the other one
  // unchanged; when both are empty that is `other`. (`union` is a keyword.)
  constexpr Rect union_(const Rect& other) const {
    if (is_empty()) return other;
    if (other.is_empty()) return *this;
    return {x0 < other.x0 ? x0 : other.x0, y0 < other.y0 ? y0 : other.y0,
            x1 > other.x1 ? x1 : other.x1, y1 > other.y1 ? y1 : other.y1};
  }

  // The pixels in both. Empty when the two do not overlap (rectangles that
  // only touch share no pixel) or either is empty; like any empty rectangle
  // it then keeps its numbers: the larger first edges and smaller last edges.
  [[nodiscard]] constexpr Rect intersect(const Rect& other) const {
    return {x0 > other.x0 ? x0 : other.x0, y0 > other.y0 ? y0 : other.y0,
            x1 < other.x1 ? x1 : other.x1, y1 < other.y1 ? y1 : other.y1};
  }

  // The rectangle moved out by n pixels on every side (in by −n when n is
  // negative, which may leave it empty). Each edge stops at the i32 limits
  // instead of wrapping. An empty rectangle holds no pixels to grow around
  // and is returned unchanged.
  [[nodiscard]] constexpr Rect grow(std::int32_t n) const;

  friend constexpr bool operator==(const Rect&, const Rect&) = default;

  // JSON {"x0":0,"y0":0,"x1":4,"y1":4}; also read from the array form
  // [x0, y0, x1, y1]. Text is read with read_text_refusing_duplicates.
  static constexpr std::string_view json_name = "Rect";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("x0", &Rect::x0),
        json::required("y0", &Rect::y0),
        json::required("x1", &Rect::x1),
        json::required("y1", &Rect::y1),
    };
  }
};

namespace detail {

constexpr std::int32_t saturate_i32(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// SplitMix64's finaliser: spreads neighbouring coordinates over the whole
// hash, so tiles in a row do not crowd a few buckets.
constexpr std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr std::uint64_t pack(std::int32_t a, std::int32_t b) {
  return (std::uint64_t{static_cast<std::uint32_t>(a)} << 32) | static_cast<std::uint32_t>(b);
}

}  // namespace detail

constexpr Rect TileCoord::rect() const {
  // Products are taken in 64 bits (|256·t| < 2^40), then clamped.
  const std::int32_t x0 = detail::saturate_i32(std::int64_t{tx} * TILE_SIZE);
  const std::int32_t y0 = detail::saturate_i32(std::int64_t{ty} * TILE_SIZE);
  return {x0, y0, detail::saturate_i32(std::int64_t{x0} + TILE_SIZE),
          detail::saturate_i32(std::int64_t{y0} + TILE_SIZE)};
}

constexpr Rect Rect::grow(std::int32_t n) const {
  if (is_empty()) return *this;
  // Edges and n are widened first: neither x0 − n nor −n fits an i32 for
  // every input.
  return {detail::saturate_i32(std::int64_t{x0} - n), detail::saturate_i32(std::int64_t{y0} - n),
          detail::saturate_i32(std::int64_t{x1} + n), detail::saturate_i32(std::int64_t{y1} + n)};
}

}  // namespace marblewick_geom

template <>
struct std::hash<marblewick_geom::TileCoord> {
  std::size_t operator()(const marblewick_geom::TileCoord& t) const noexcept {
    namespace d = marblewick_geom::detail;
    return static_cast<std::size_t>(d::mix64(d::pack(t.tx, t.ty)));
  }
};

template <>
struct std::hash<marblewick_geom::Rect> {
  std::size_t operator()(const marblewick_geom::Rect& r) const noexcept {
    namespace d = marblewick_geom::detail;
    return static_cast<std::size_t>(d::mix64(d::mix64(d::pack(r.x0, r.y0)) ^ d::pack(r.x1, r.y1)));
  }
};
