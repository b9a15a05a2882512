#pragma once
// A scratch block: one byte buffer registered with the process-wide manager,
// which may move it out of plain memory while no one holds it. Its bytes are
// reached only through leases: a lease brings the bytes back first, keeps
// them resident and stable while held, and gives a plain byte span.
//
//   auto lease = block.read_or_fail();        // shared: many readers at once
//   use(lease.bytes());
//   auto w = block.write();                   // exclusive: one writer
//
// Dropping a lease releases the block's lock first and its pin second, then
// wakes the manager's worker when the memory budget is exceeded.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <vector>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch {

class Entry;

// One unit of a block's pin count: while any pin is held the manager never
// moves the block. Holds a reference to the entry.
class Pin {
 public:
  Pin() = default;
  explicit Pin(std::shared_ptr<Entry> entry);
  Pin(Pin&& other) noexcept = default;
  Pin& operator=(Pin&& other) noexcept;
  ~Pin();

  void release();

 private:
  std::shared_ptr<Entry> entry_;
};

class ReadLease {
 public:
  ReadLease(ReadLease&& other) noexcept = default;
  ReadLease& operator=(ReadLease&& other) noexcept;
  ~ReadLease() = default;  // members end in reverse: lock, then pin

  std::span<const std::byte> bytes() const { return bytes_; }

 private:
  friend class Block;
  ReadLease(Pin pin, std::shared_lock<std::shared_mutex> lock, std::span<const std::byte> bytes)
      : pin_(std::move(pin)), lock_(std::move(lock)), bytes_(bytes) {}

  Pin pin_;
  std::shared_lock<std::shared_mutex> lock_;
  std::span<const std::byte> bytes_;
};

class WriteLease {
 public:
  WriteLease(WriteLease&& other) noexcept = default;
  WriteLease& operator=(WriteLease&& other) noexcept;
  ~WriteLease() = default;  // members end in reverse: lock, then pin

  std::span<std::byte> bytes() const { return bytes_; }

 private:
  friend class Block;
  WriteLease(Pin pin, std::unique_lock<std::shared_mutex> lock, std::span<std::byte> bytes)
      : pin_(std::move(pin)), lock_(std::move(lock)), bytes_(bytes) {}

  Pin pin_;
  std::unique_lock<std::shared_mutex> lock_;
  std::span<std::byte> bytes_;
};

class Block {
 public:
  // Registers `bytes` (their length becomes the block's byte length) with
  // the process-wide manager. When the memory budget stays exceeded: on a
  // NONBLOCKING thread fails with OutOfMemory carrying the byte length;
  // elsewhere fails only when maintenance fails.
  static std::expected<Block, Error> try_new(std::vector<std::byte> bytes,
                                             std::size_t element_size);

  Block(Block&&) noexcept = default;
  Block& operator=(Block&&) noexcept = default;
  ~Block();

  // A failed page-in is reported to the manager (take_error) and returned;
  // the block stays as it was and a later lease tries again.
  std::expected<ReadLease, Error> read() const;
  // read(), sending an error to zelvo_scratch::fail.
  ReadLease read_or_fail() const;
  // Drops a backing file copy, since the bytes are about to differ from it.
  std::expected<WriteLease, Error> write() const;
  // Reads a compressed or paged-out block back through every check without
  // changing it; a resident block passes unread.
  std::expected<void, Error> verify() const;

  std::uint64_t id() const;
  std::size_t bytes() const;
  std::size_t element_size() const;
  std::uint32_t pins() const;
  // Write leases granted so far.
  std::uint64_t writes() const;
  // Set by every lease; the manager turns it into a fresh use stamp.
  bool touched() const;
  // Paging class: 2 at creation; 0 for blocks only undo history holds.
  // Lower classes are paged out first.
  std::uint8_t paging_class() const;
  void set_paging_class(std::uint8_t paging_class) const;

 private:
  explicit Block(std::shared_ptr<Entry> entry);

  std::shared_ptr<Entry> entry_;
};

}  // namespace zelvo_scratch
