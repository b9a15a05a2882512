#include "libs/text/fonts/blob.hpp"

#include <atomic>
#include <utility>

namespace marblewick_text::fonts {

namespace {

std::uint64_t next_blob_id() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

FontBlob FontBlob::make(std::vector<std::uint8_t> bytes) {
  auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  const std::span<const std::uint8_t> view(*owner);
  return wrap(std::move(owner), view);
}

FontBlob FontBlob::wrap_static(std::span<const std::uint8_t> bytes) {
  return wrap(nullptr, bytes);
}

FontBlob FontBlob::wrap(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes) {
  FontBlob blob;
  blob.owner_ = std::move(owner);
  blob.bytes_ = bytes;
  blob.id_ = next_blob_id();
  return blob;
}

}  // namespace marblewick_text::fonts
