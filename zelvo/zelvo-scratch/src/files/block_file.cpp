#include "zelvo/zelvo-scratch/src/files/block_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <unistd.h>

#include <fmt/format.h>

#include "libs/base/crc32.hpp"
#include "libs/base/files/fd.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::create_exclusive;
namespace {

template <class T>
void put_le(std::byte* at, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    at[i] = static_cast<std::byte>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
}

template <class T>
T get_le(const std::byte* at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  }
  return static_cast<T>(value);
}

constexpr std::size_t kHeaderCrcStart = 36;

std::uint32_t header_crc(std::span<const std::byte, kBlockHeaderSize> bytes) {
  return marblewick_base::crc32(bytes.first(kHeaderCrcStart));
}

// Adds `length` to the disk's held bytes only when the sum stays within its
// quota; concurrent writers therefore never overshoot it.
bool reserve(Disk& disk, std::uint64_t length) {
  std::uint64_t held = disk.held.load(std::memory_order_relaxed);
  std::uint64_t sum;
  do {
    if (__builtin_add_overflow(held, length, &sum) || sum > disk.quota.load(std::memory_order_relaxed)) {
      return false;
    }
  } while (!disk.held.compare_exchange_weak(held, sum, std::memory_order_acq_rel));
  return true;
}

std::expected<void, Error> write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(Error::from_errno(errno));
    if (n == 0) return std::unexpected(Error::io("failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// One attempt on one disk whose reservation is already made.
std::expected<void, Error> write_file(const std::filesystem::path& part,
                                      const std::filesystem::path& block, const Disk& disk,
                                      const HeaderBytes& header,
                                      std::span<const std::byte> payload) {
  IO_CREATIONS.fetch_add(1, std::memory_order_relaxed);
  auto created = create_exclusive(part, 0600);
  if (!created) return std::unexpected(Error::from_system(created.error()));
  Fd fd = std::move(*created);
  auto written = write_all(fd.get(), header);
  if (written) written = write_all(fd.get(), payload);
  if (written) {
    if (auto synced = sync_data(fd.get(), disk.session); !synced) {
      written = std::unexpected(Error::from_system(synced.error()));
    }
  }
  fd.close();
  if (written && ::rename(part.c_str(), block.c_str()) != 0) {
    written = std::unexpected(Error::from_errno(errno));
  }
  // Only a file this attempt created is deleted (a failure to is ignored).
  if (!written) ::unlink(part.c_str());
  return written;
}

}  // namespace

HeaderBytes header_bytes(const BlockHeader& header) {
  HeaderBytes bytes{};
  std::memcpy(bytes.data(), kBlockMagic.data(), kBlockMagic.size());
  bytes[8] = static_cast<std::byte>(header.codec);
  put_le(bytes.data() + 12, header.element_size);
  put_le(bytes.data() + 16, header.decoded_length);
  put_le(bytes.data() + 24, header.payload_length);
  put_le(bytes.data() + 32, header.crc32);
  put_le(bytes.data() + kHeaderCrcStart, header_crc(bytes));
  return bytes;
}

std::expected<BlockHeader, Error> parse_header(std::span<const std::byte, kBlockHeaderSize> bytes) {
  const bool magic = std::memcmp(bytes.data(), kBlockMagic.data(), kBlockMagic.size()) == 0;
  const bool reserved_zero = bytes[9] == std::byte{0} && bytes[10] == std::byte{0} &&
                             bytes[11] == std::byte{0};
  if (!magic || !reserved_zero || get_le<std::uint32_t>(bytes.data() + kHeaderCrcStart) != header_crc(bytes)) {
    return std::unexpected(Error::damaged("header checksum or version"));
  }
  BlockHeader header;
  header.codec = static_cast<std::uint8_t>(bytes[8]);
  header.element_size = get_le<std::uint32_t>(bytes.data() + 12);
  header.decoded_length = get_le<std::uint64_t>(bytes.data() + 16);
  header.payload_length = get_le<std::uint64_t>(bytes.data() + 24);
  header.crc32 = get_le<std::uint32_t>(bytes.data() + 32);
  if (header.codec > kCodecSolid) return std::unexpected(Error::damaged("unknown codec"));
  return header;
}

std::expected<void, Error> check_lengths(const BlockHeader& header, std::uint64_t file_size,
                                         std::uint64_t decoded_length, std::size_t element_size) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t p = header.payload_length;
  const bool ok = header.decoded_length == decoded_length && p < kMax - kBlockHeaderSize &&
                  header.element_size == element_size && kBlockHeaderSize + p == file_size &&
                  p <= std::max<std::uint64_t>(decoded_length, element_size);
  if (!ok) return std::unexpected(Error::damaged("block length"));
  return {};
}

std::expected<std::vector<std::byte>, Error> decode_block_file(std::span<const std::byte> file,
                                                               std::uint64_t recorded_length,
                                                               std::uint64_t decoded_length,
                                                               std::size_t element_size) {
  if (file.size() != recorded_length) return std::unexpected(Error::damaged("backing file size or type"));
  if (file.size() < kBlockHeaderSize) return std::unexpected(Error::damaged("truncated header"));
  auto header = parse_header(file.first<kBlockHeaderSize>());
  if (!header) return std::unexpected(std::move(header.error()));
  if (auto ok = check_lengths(*header, file.size(), decoded_length, element_size); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return decode(header->codec, file.subspan(kBlockHeaderSize), decoded_length, element_size,
                header->crc32);
}

std::string block_file_name(std::uint64_t id, std::uint64_t nonce, std::string_view suffix) {
  return fmt::format("tile-{}-{}{}", id, nonce, suffix);
}

std::expected<DiskBlock, Error> write_block_file(std::span<const std::shared_ptr<Disk>> disks,
                                                 std::uint64_t id, const Encoded& encoded,
                                                 std::size_t element_size,
                                                 std::uint64_t decoded_length) {
  const std::uint64_t length = kBlockHeaderSize + static_cast<std::uint64_t>(encoded.payload.size());
  Error latest = Error::full();
  for (const std::shared_ptr<Disk>& disk : disks) {
    const auto start = timing_start();
    if (!reserve(*disk, length)) continue;

    std::expected<void, Error> written;
    const std::uint64_t nonce = next_nonce_raw();
    const std::filesystem::path part = disk->session / block_file_name(id, nonce, ".part");
    const std::filesystem::path block = disk->session / block_file_name(id, nonce, ".block");
    if (element_size > std::numeric_limits<std::uint32_t>::max()) {
      written = std::unexpected(Error::damaged("pixel size overflow"));
    } else {
      const HeaderBytes header = header_bytes(BlockHeader{
          .codec = encoded.codec,
          .element_size = static_cast<std::uint32_t>(element_size),
          .decoded_length = decoded_length,
          .payload_length = encoded.payload.size(),
          .crc32 = encoded.crc32,
      });
      written = write_file(part, block, *disk, header, encoded.payload);
    }

    if (written) {
      IO_WRITE_BYTES.fetch_add(length, std::memory_order_relaxed);
      timing_line("scratch_block_write_fsync", start);
      return DiskBlock{block, disk, length};
    }
    disk->held.fetch_sub(length, std::memory_order_acq_rel);
    latest = std::move(written.error());
    timing_line("scratch_block_write_fsync", start);
  }
  return std::unexpected(std::move(latest));
}

}  // namespace zelvo_scratch::files
