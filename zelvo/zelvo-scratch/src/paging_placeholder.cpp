// Paging out is not built yet: no block ever leaves plain memory, so nothing
// decodes a compressed buffer or reads or removes a block file. These
// definitions keep the page-in path linked until the codecs and block files
// replace this file; reaching one of them is a broken contract.

#include "libs/base/panic.hpp"
#include "zelvo/zelvo-scratch/src/codec.hpp"
#include "zelvo/zelvo-scratch/src/files/disk_block.hpp"

namespace zelvo_scratch {

std::expected<std::vector<std::byte>, Error> decode(std::uint8_t, std::span<const std::byte>,
                                                    std::uint64_t, std::size_t, std::uint32_t) {
  MW_PANIC("scratch block codecs are not available: blocks never leave memory in this build");
}

namespace files {

std::expected<std::vector<std::byte>, Error> DiskBlock::read(std::uint64_t, std::size_t) const {
  MW_PANIC("scratch block files are not available: blocks never leave memory in this build");
}

void DiskBlock::remove() const {
  MW_PANIC("scratch block files are not available: blocks never leave memory in this build");
}

}  // namespace files
}  // namespace zelvo_scratch
