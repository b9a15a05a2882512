#include "zelvo/zelvo-scratch/src/ceiling.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {
namespace {

std::uint64_t lowest(const std::map<std::uint64_t, std::uint64_t>& requests) {
  std::uint64_t out = kNoLimit;
  for (const auto& [token, bytes] : requests) out = std::min(out, bytes);
  return out;
}

}  // namespace

void Manager::add_ceiling_request(std::uint64_t token, std::uint64_t bytes) {
  {
    std::lock_guard lock(ceiling_lock_);
    ceiling_requests_.emplace(token, bytes);
    memory_ceiling.store(lowest(ceiling_requests_));
  }
  notify();
}

void Manager::remove_ceiling_request(std::uint64_t token) {
  {
    std::lock_guard lock(ceiling_lock_);
    ceiling_requests_.erase(token);
    memory_ceiling.store(lowest(ceiling_requests_));
  }
  notify();
}

MemoryCeiling::MemoryCeiling(std::shared_ptr<Manager> manager, std::uint64_t bytes)
    : manager_(std::move(manager)), token_(manager_->tick()), bytes_(bytes) {
  manager_->add_ceiling_request(token_, bytes_);
}

MemoryCeiling::MemoryCeiling(MemoryCeiling&& other) noexcept
    : manager_(std::move(other.manager_)), token_(other.token_), bytes_(other.bytes_) {}

MemoryCeiling& MemoryCeiling::operator=(MemoryCeiling&& other) noexcept {
  if (this != &other) {
    release();
    manager_ = std::move(other.manager_);
    token_ = other.token_;
    bytes_ = other.bytes_;
  }
  return *this;
}

MemoryCeiling::~MemoryCeiling() { release(); }

void MemoryCeiling::release() noexcept {
  if (!manager_) return;
  manager_->remove_ceiling_request(token_);
  manager_.reset();
}

MemoryCeiling memory_ceiling(std::uint64_t bytes) { return MemoryCeiling(Manager::global(), bytes); }

}  // namespace zelvo_scratch
