#pragma once
// Shared tiles: the handles through which cells, surfaces and history states
// hold tiles, and the weak handles that caches keep.
//
// The counts are intrusive and atomic, so holders may live on any thread and
// un-sharing can be decided exactly: make_mut() writes a tile in place only
// when its handle is the one strong holder and no weak handle reaches it.
// Otherwise the writer gets a tile of its own, and weak observers see their
// tile as gone (lock() gives none) instead of seeing changed pixels.
//
// Identity: every shared tile has a serial from a process-wide 64-bit
// counter, the same for every handle to it and never reused. Whatever is
// keyed by a tile's identity (conversion and translation maps, accounting
// sets, caches) keys by serial(), never by an address, which the allocator
// reuses once the tile is gone. A cache that keeps a WeakTile beside the
// serial is safe: while the weak handle exists the pixels under that serial
// never change, and un-sharing gives the writer's copy a new serial.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

#include "libs/raster/allocation_error.hpp"
#include "libs/raster/tile.hpp"

namespace marblewick_raster {

namespace tile_detail {

struct Node {
  explicit Node(std::uint64_t serial_) : serial(serial_) {}

  std::atomic<std::size_t> strong{1};
  // The weak handles, plus one held by all strong handles together; the node
  // is freed when it reaches 0.
  std::atomic<std::size_t> weak{1};
  const std::uint64_t serial;
  // Ends (and gives its block back to scratch) with the last strong handle.
  std::optional<Tile> tile;
};

// The next tile serial; the first is 1.
std::uint64_t next_serial() noexcept;
void release_strong(Node* node) noexcept;
void release_weak(Node* node) noexcept;

}  // namespace tile_detail

class WeakTile;

class SharedTile {
 public:
  // Holds nothing (as does a moved-from handle); only bool, serial() 0 and
  // assignment are meaningful then.
  SharedTile() noexcept = default;
  // `tile` under a new handle: one holder, a fresh serial.
  explicit SharedTile(Tile tile);

  SharedTile(const SharedTile& other) noexcept : node_(other.node_) { acquire(); }
  SharedTile(SharedTile&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  SharedTile& operator=(const SharedTile& other) noexcept {
    SharedTile copy(other);
    std::swap(node_, copy.node_);
    return *this;
  }
  SharedTile& operator=(SharedTile&& other) noexcept {
    SharedTile taken(std::move(other));
    std::swap(node_, taken.node_);
    return *this;
  }
  ~SharedTile() {
    if (node_) tile_detail::release_strong(node_);
  }

  explicit operator bool() const noexcept { return node_ != nullptr; }
  // The tile, read only. The handle must hold one.
  const Tile& operator*() const noexcept { return *node_->tile; }
  const Tile* operator->() const noexcept { return &*node_->tile; }

  // The tile's identity (0 for an empty handle).
  std::uint64_t serial() const noexcept { return node_ ? node_->serial : 0; }
  // Strong handles to this tile, this one included (0 when empty).
  std::size_t strong_count() const noexcept;
  // Weak handles to this tile.
  std::size_t weak_count() const noexcept;
  bool same_tile(const SharedTile& other) const noexcept { return node_ == other.node_; }

  WeakTile downgrade() const noexcept;

  // Un-shares the tile for writing and gives exclusive access to it:
  //   - the only strong handle and no weak one: the tile itself, in place;
  //   - the only strong handle with weak ones: the tile moves, without a
  //     pixel copy, into a fresh handle (new serial); the weak handles expire;
  //   - other strong holders: a deep copy (Tile::clone) under a fresh handle;
  //     they keep the pixels they had.
  // The caller must have this handle exclusively (no other thread uses this
  // handle object) and it must hold a tile. Memory exhaustion is fatal;
  // scratch failures go to zelvo_scratch::fail.
  Tile& make_mut();
  // The same, failing with the copy's AllocationError (or OutOfMemory for
  // the handle itself); on failure the handle still holds the shared tile.
  std::expected<std::reference_wrapper<Tile>, AllocationError> try_make_mut();

  // The same tile, or tiles with equal bytes; two empty handles are equal.
  friend bool operator==(const SharedTile& a, const SharedTile& b);

 private:
  friend class WeakTile;
  explicit SharedTile(tile_detail::Node* node) noexcept : node_(node) {}
  void acquire() const noexcept {
    if (node_) node_->strong.fetch_add(1, std::memory_order_relaxed);
  }

  tile_detail::Node* node_ = nullptr;
};

// Reaches a shared tile without keeping its pixels alive or shared: a tile
// with weak handles is never written in place, so what lock() returns always
// holds the pixels the tile had when this handle was made.
class WeakTile {
 public:
  WeakTile() noexcept = default;  // reaches nothing
  WeakTile(const WeakTile& other) noexcept : node_(other.node_) {
    if (node_) node_->weak.fetch_add(1, std::memory_order_relaxed);
  }
  WeakTile(WeakTile&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  WeakTile& operator=(const WeakTile& other) noexcept {
    WeakTile copy(other);
    std::swap(node_, copy.node_);
    return *this;
  }
  WeakTile& operator=(WeakTile&& other) noexcept {
    WeakTile taken(std::move(other));
    std::swap(node_, taken.node_);
    return *this;
  }
  ~WeakTile() {
    if (node_) tile_detail::release_weak(node_);
  }

  // A strong handle while some holder keeps the tile; none once it is gone
  // or un-shared away from this handle.
  std::optional<SharedTile> lock() const noexcept;
  bool expired() const noexcept;
  // The serial of the tile this handle was made from; it stays readable,
  // and is never given to another tile, after the tile is gone.
  std::uint64_t serial() const noexcept { return node_ ? node_->serial : 0; }
  bool same_tile(const SharedTile& tile) const noexcept { return node_ == tile.node_; }

 private:
  friend class SharedTile;
  explicit WeakTile(tile_detail::Node* node) noexcept : node_(node) {}

  tile_detail::Node* node_ = nullptr;
};

}  // namespace marblewick_raster
