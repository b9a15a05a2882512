#pragma once
// One paged-out block's file in a scratch disk's session folder.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <vector>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch::files {

class Disk;  // a scratch disk with its session folder, byte count and quota (files/disk.hpp)

struct DiskBlock {
  std::filesystem::path path;
  std::shared_ptr<Disk> disk;
  std::uint64_t length = 0;  // whole file, header included

  // Reads the file back through every check and decodes it to
  // `decoded_length` bytes.
  std::expected<std::vector<std::byte>, Error> read(std::uint64_t decoded_length,
                                                    std::size_t element_size) const;
  // Unlinks the file; on success its length leaves the disk's byte count.
  // A failed unlink is ignored (the disk keeps counting the bytes).
  void remove() const;
};

}  // namespace zelvo_scratch::files
