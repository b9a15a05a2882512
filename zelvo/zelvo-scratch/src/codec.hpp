#pragma once
// Decoding of a block's encoded bytes (codec 0 raw, 1 LZ4 block, 2 solid
// pixel), checked against the CRC-32 of the decoded bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch {

std::expected<std::vector<std::byte>, Error> decode(std::uint8_t codec,
                                                    std::span<const std::byte> payload,
                                                    std::uint64_t decoded_length,
                                                    std::size_t element_size,
                                                    std::uint32_t crc32);

}  // namespace zelvo_scratch
