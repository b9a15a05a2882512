#pragma once
// The fixed parts of the ZIP records this library writes and reads.

#include <cstdint>

namespace marblewick_format::zip {

inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;

inline constexpr std::uint64_t kLocalHeaderSize = 30;
inline constexpr std::uint64_t kCentralRecordSize = 46;
inline constexpr std::uint64_t kEndRecordSize = 22;

// The longest archive comment a 16-bit length can announce.
inline constexpr std::uint64_t kMaxCommentSize = 0xFFFF;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;

}  // namespace marblewick_format::zip
