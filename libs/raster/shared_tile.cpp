#include "libs/raster/shared_tile.hpp"

#include <new>
#include <utility>

#include "libs/base/panic.hpp"

namespace marblewick_raster {

namespace tile_detail {

namespace {
constinit std::atomic<std::uint64_t> g_next_serial{1};
}

std::uint64_t next_serial() noexcept {
  return g_next_serial.fetch_add(1, std::memory_order_relaxed);
}

void release_weak(Node* node) noexcept {
  if (node->weak.fetch_sub(1, std::memory_order_release) != 1) return;
  std::atomic_thread_fence(std::memory_order_acquire);
  delete node;
}

void release_strong(Node* node) noexcept {
  if (node->strong.fetch_sub(1, std::memory_order_release) != 1) return;
  std::atomic_thread_fence(std::memory_order_acquire);
  node->tile.reset();  // the block goes back to the scratch manager
  release_weak(node);  // the strong handles' shared weak unit
}

}  // namespace tile_detail

using tile_detail::Node;

SharedTile::SharedTile(Tile tile) : node_(new Node(tile_detail::next_serial())) {
  node_->tile.emplace(std::move(tile));
}

std::size_t SharedTile::strong_count() const noexcept {
  return node_ ? node_->strong.load(std::memory_order_acquire) : 0;
}

std::size_t SharedTile::weak_count() const noexcept {
  if (!node_) return 0;
  // While this strong handle exists the shared unit is in the count.
  return node_->weak.load(std::memory_order_acquire) - 1;
}

WeakTile SharedTile::downgrade() const noexcept {
  if (!node_) return WeakTile();
  node_->weak.fetch_add(1, std::memory_order_relaxed);
  return WeakTile(node_);
}

namespace {

// Outcome of trying to claim a node for writing.
enum class Claim { InPlace, Move, Copy };

// With `node` held by the caller's one handle: InPlace when nobody else
// reaches it; Move when only weak handles do, leaving its strong count at 0
// (so no weak handle can lock it any more); Copy when other strong holders
// exist. Once the strong count is 0 no new strong handle can appear (only
// a lock() could make one, and it refuses 0), so reading the weak count
// then is exact: no weak handle exists to copy from when it reads 1.
Claim claim(Node* node) noexcept {
  std::size_t one = 1;
  if (!node->strong.compare_exchange_strong(one, 0, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
    return Claim::Copy;
  }
  if (node->weak.load(std::memory_order_acquire) == 1) {
    node->strong.store(1, std::memory_order_release);
    return Claim::InPlace;
  }
  return Claim::Move;
}

// Moves the tile of a node claimed for moving into `fresh` and lets the old
// node go (it lives on while weak handles reach it, without a tile).
void move_tile(Node* old, Node* fresh) noexcept {
  fresh->tile.emplace(std::move(*old->tile));
  old->tile.reset();
  tile_detail::release_weak(old);
}

}  // namespace

Tile& SharedTile::make_mut() {
  if (!node_) MW_PANIC("SharedTile::make_mut on an empty handle: the handle must hold a tile");
  Node* node = node_;
  switch (claim(node)) {
    case Claim::InPlace:
      return *node->tile;
    case Claim::Move: {
      Node* fresh = new (std::nothrow) Node(tile_detail::next_serial());
      if (!fresh) {
        node->strong.store(1, std::memory_order_release);
        throw std::bad_alloc();
      }
      move_tile(node, fresh);
      node_ = fresh;
      return *fresh->tile;
    }
    case Claim::Copy:
      break;
  }
  SharedTile copy(node->tile->clone());
  std::swap(node_, copy.node_);  // `copy` now releases our hold on the shared tile
  return *node_->tile;
}

std::expected<std::reference_wrapper<Tile>, AllocationError> SharedTile::try_make_mut() {
  if (!node_) MW_PANIC("SharedTile::try_make_mut on an empty handle: the handle must hold a tile");
  Node* node = node_;
  switch (claim(node)) {
    case Claim::InPlace:
      return std::ref(*node->tile);
    case Claim::Move: {
      Node* fresh = new (std::nothrow) Node(tile_detail::next_serial());
      if (!fresh) {
        node->strong.store(1, std::memory_order_release);
        return std::unexpected(AllocationError::out_of_memory(sizeof(Node)));
      }
      move_tile(node, fresh);
      node_ = fresh;
      return std::ref(*fresh->tile);
    }
    case Claim::Copy:
      break;
  }
  auto copied = node->tile->try_clone();
  if (!copied) return std::unexpected(copied.error());
  Node* fresh = new (std::nothrow) Node(tile_detail::next_serial());
  if (!fresh) return std::unexpected(AllocationError::out_of_memory(sizeof(Node)));
  fresh->tile.emplace(std::move(*copied));
  node_ = fresh;
  tile_detail::release_strong(node);
  return std::ref(*fresh->tile);
}

bool operator==(const SharedTile& a, const SharedTile& b) {
  if (a.node_ == b.node_) return true;
  if (!a.node_ || !b.node_) return false;
  return *a == *b;
}

std::optional<SharedTile> WeakTile::lock() const noexcept {
  if (!node_) return std::nullopt;
  std::size_t strong = node_->strong.load(std::memory_order_relaxed);
  do {
    if (strong == 0) return std::nullopt;
  } while (!node_->strong.compare_exchange_weak(strong, strong + 1, std::memory_order_acquire,
                                                std::memory_order_relaxed));
  return SharedTile(node_);
}

bool WeakTile::expired() const noexcept {
  return !node_ || node_->strong.load(std::memory_order_acquire) == 0;
}

}  // namespace marblewick_raster
