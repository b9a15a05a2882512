#pragma once
// LZ4 blocks (the standard block format: no frame, no length prefix, no
// dictionary). Compression is liblz4's; decoding is our own, because a block
// read back from scratch is outside input and every bound must be checked:
// liblz4's decoder accepts a match offset of 0, which we refuse as damage.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace zelvo_scratch::lz4 {

// The LZ4 block of `bytes` when it is shorter than `bytes`; nothing
// otherwise (also for inputs liblz4 cannot take, above about 2 GiB).
std::optional<std::vector<std::byte>> compress_shorter(std::span<const std::byte> bytes);

// A block that breaks the format: a match offset of 0 or before the start of
// the output, a length running past the end of the input or of the output,
// or input that ends inside a sequence.
struct Malformed {};

// Decodes one block into `out` and gives the number of bytes produced, which
// may be fewer than out.size(). Never reads or writes outside the spans.
std::expected<std::size_t, Malformed> decode_block(std::span<const std::byte> in,
                                                   std::span<std::byte> out);

}  // namespace zelvo_scratch::lz4
