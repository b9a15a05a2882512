#pragma once
// The manager's record of one block (internal to the scratch library): its
// bytes in one of three states, and the figures that leases and paging keep.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <variant>
#include <vector>

#include "zelvo/zelvo-scratch/src/error.hpp"
#include "zelvo/zelvo-scratch/src/files/disk_block.hpp"

namespace zelvo_scratch {

class Manager;

// The bytes in plain memory. `backing` is a block file that still holds an
// identical copy (after a page-in from disk, until the first write lease).
struct Resident {
  std::vector<std::byte> bytes;
  std::optional<files::DiskBlock> backing;
};

// An encoded copy kept in memory; `crc32` is that of the decoded bytes.
struct Compressed {
  std::vector<std::byte> encoded;
  std::uint32_t crc32 = 0;
  std::uint8_t codec = 0;  // 0 raw, 1 LZ4 block, 2 solid pixel
};

struct OnDisk {
  files::DiskBlock file;
};

using State = std::variant<Resident, Compressed, OnDisk>;

class Entry {
 public:
  // A resident entry; adds `bytes` to the manager's resident bytes.
  Entry(std::shared_ptr<Manager> manager, std::uint64_t id, std::uint64_t last_use,
        std::vector<std::byte> bytes, std::size_t element_size);
  // Takes whatever the state holds off the manager's figures and deletes a
  // block file the entry owns.
  ~Entry();

  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  const std::shared_ptr<Manager> manager;
  const std::uint64_t id;
  const std::size_t bytes;
  const std::size_t element_size;
  std::shared_mutex state_lock;
  State state;  // guarded by state_lock
  // Held by whoever brings the bytes back (before state_lock): a state
  // found non-resident under it stays so until its holder pages it in.
  std::mutex paging_lock;
  std::atomic<std::uint64_t> last_use;
  std::atomic<std::uint32_t> pins{0};
  std::atomic<std::uint64_t> writes{0};
  std::atomic<std::uint8_t> paging_class{2};
  std::atomic<bool> touched{false};

  // Makes the state Resident (exclusive lock held). A failure leaves the
  // state as it was.
  std::expected<void, Error> page_in_locked();

  // Makes the state Resident, taking no lock on entry and holding none on
  // return; the caller holds a pin, so it stays Resident until the pin
  // ends. Leases exist only while the state is Resident, so the exclusive
  // lock is waited for only after the state was seen non-resident under
  // paging_lock: then no lease is held or can be granted, and the wait is
  // for passing glances at the state alone. Waiting for it otherwise would
  // wait for every lease holder, who may in turn be waiting for us.
  std::expected<void, Error> page_in();

  // Reads a non-resident state back through the page-in checks and throws
  // the bytes away (shared lock held). A resident state passes unread.
  std::expected<void, Error> check_locked() const;
};

}  // namespace zelvo_scratch
