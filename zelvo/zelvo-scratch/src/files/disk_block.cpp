#include "zelvo/zelvo-scratch/src/files/disk_block.hpp"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "libs/base/files/fd.hpp"
#include "zelvo/zelvo-scratch/src/buffer.hpp"
#include "zelvo/zelvo-scratch/src/codec.hpp"
#include "zelvo/zelvo-scratch/src/files/block_file.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::open_regular;
using marblewick_base::files::read_full;

std::expected<std::vector<std::byte>, Error> DiskBlock::read(std::uint64_t decoded_length,
                                                             std::size_t element_size) const {
  struct stat st {};
  auto opened = open_regular(path, O_RDONLY, &st);
  if (!opened) {
    // A link or anything but a regular file put at the block's name is a
    // damaged block, as its metadata would show; everything else means the
    // disk cannot be reached.
    const int code = opened.error().value();
    if (code == ELOOP || code == EINVAL) return std::unexpected(Error::damaged("backing file size or type"));
    const std::filesystem::path shown_base = disk ? disk->base : path.parent_path();
    return std::unexpected(Error::unavailable(fmt::format(
        "{}: {}", utf8::lossy(paths::display_path(shown_base).native()), opened.error().message())));
  }
  const Fd fd = std::move(*opened);
  if (static_cast<std::uint64_t>(st.st_size) != length) {
    return std::unexpected(Error::damaged("backing file size or type"));
  }

  HeaderBytes header_raw{};
  if (read_full(fd.get(), header_raw) != header_raw.size()) {
    return std::unexpected(Error::damaged("truncated header"));
  }
  IO_READ_BYTES.fetch_add(kBlockHeaderSize, std::memory_order_relaxed);
  auto header = parse_header(header_raw);
  if (!header) return std::unexpected(std::move(header.error()));
  if (auto ok = check_lengths(*header, length, decoded_length, element_size); !ok) {
    return std::unexpected(std::move(ok.error()));
  }

  auto buffer = allocate_bytes(header->payload_length);
  if (!buffer) return std::unexpected(std::move(buffer.error()));
  const std::vector<std::byte>& payload = *buffer;
  if (read_full(fd.get(), *buffer) != payload.size()) {
    return std::unexpected(Error::damaged("truncated payload"));
  }
  IO_READ_BYTES.fetch_add(payload.size(), std::memory_order_relaxed);
  return decode(header->codec, payload, decoded_length, element_size, header->crc32);
}

void DiskBlock::remove() const {
  if (::unlink(path.c_str()) != 0) return;  // the disk keeps counting the bytes
  if (disk) disk->held.fetch_sub(length, std::memory_order_acq_rel);
}

}  // namespace zelvo_scratch::files
