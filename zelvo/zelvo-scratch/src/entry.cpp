#include "zelvo/zelvo-scratch/src/entry.hpp"

#include <chrono>
#include <mutex>
#include <shared_mutex>

#include "zelvo/zelvo-scratch/src/codec.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

Entry::Entry(std::shared_ptr<Manager> manager_, std::uint64_t id_, std::uint64_t last_use_,
             std::vector<std::byte> bytes_, std::size_t element_size_)
    : manager(std::move(manager_)),
      id(id_),
      bytes(bytes_.size()),
      element_size(element_size_),
      state(Resident{std::move(bytes_), std::nullopt}),
      last_use(last_use_) {
  manager->counters.resident_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

Entry::~Entry() {
  auto& c = manager->counters;
  std::visit(Overloaded{
                 [&](Resident& r) {
                   c.resident_bytes.fetch_sub(bytes, std::memory_order_relaxed);
                   if (r.backing) {
                     c.disk_bytes.fetch_sub(r.backing->length, std::memory_order_relaxed);
                     r.backing->remove();
                   }
                 },
                 [&](Compressed& z) {
                   c.compressed_bytes.fetch_sub(z.encoded.size(), std::memory_order_relaxed);
                 },
                 [&](OnDisk& d) {
                   c.disk_bytes.fetch_sub(d.file.length, std::memory_order_relaxed);
                   d.file.remove();
                 },
             },
             state);
}

std::expected<void, Error> Entry::page_in_locked() {
  if (std::holds_alternative<Resident>(state)) return {};

  auto& c = manager->counters;
  const auto start = std::chrono::steady_clock::now();
  std::optional<files::DiskBlock> backing;
  std::expected<std::vector<std::byte>, Error> decoded;
  if (auto* z = std::get_if<Compressed>(&state)) {
    decoded = decode(z->codec, z->encoded, bytes, element_size, z->crc32);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    c.compressed_bytes.fetch_sub(z->encoded.size(), std::memory_order_relaxed);
  } else {
    const auto& file = std::get<OnDisk>(state).file;
    decoded = file.read(bytes, element_size);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    // The file stays as the backing copy; disk bytes do not change.
    backing = file;
  }

  const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - start);
  c.resident_bytes.fetch_add(bytes, std::memory_order_relaxed);
  c.page_ins.fetch_add(1, std::memory_order_relaxed);
  c.page_in_ns.fetch_add(static_cast<std::uint64_t>(spent.count()), std::memory_order_relaxed);
  state = Resident{std::move(*decoded), std::move(backing)};
  return {};
}

std::expected<void, Error> Entry::page_in() {
  const auto resident = [&] {
    std::shared_lock glance(state_lock);
    return std::holds_alternative<Resident>(state);
  };
  if (resident()) return {};
  std::lock_guard paging(paging_lock);
  // Another reader may have paged it in meanwhile and may hold its lease.
  if (resident()) return {};
  std::unique_lock exclusive(state_lock);
  return page_in_locked();
}

std::expected<void, Error> Entry::check_locked() const {
  return std::visit(
      Overloaded{
          [](const Resident&) -> std::expected<void, Error> { return {}; },
          [&](const Compressed& z) -> std::expected<void, Error> {
            auto decoded = decode(z.codec, z.encoded, bytes, element_size, z.crc32);
            if (!decoded) return std::unexpected(std::move(decoded.error()));
            return {};
          },
          [&](const OnDisk& d) -> std::expected<void, Error> {
            auto decoded = d.file.read(bytes, element_size);
            if (!decoded) return std::unexpected(std::move(decoded.error()));
            return {};
          },
      },
      state);
}

}  // namespace zelvo_scratch
