#include "libs/format/store/objects.hpp"

#include "libs/base/blake3.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/format/store/compress.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>

#include <unistd.h>

namespace marblewick_format::store {
namespace {

// Most objects compressed at once, whatever the machine.
constexpr std::int64_t kMaxCompressWorkers = 32;

std::int64_t online_processors() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? n : 1;
}

}  // namespace

std::string hash_bytes(std::span<const std::uint8_t> bytes) {
  const auto digest = marblewick_base::blake3(std::as_bytes(bytes));
  return marblewick_base::hex_lower(digest);
}

bool is_hash_text(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::vector<std::uint8_t> tile_le(const marblewick_raster::Tile& tile) {
  // Tiles hold little-endian samples already: a plain copy under the lease,
  // whose end lets the scratch store page blocks out again.
  const auto lease = tile.bytes();
  const auto bytes = marblewick_raster::as_u8(lease.bytes());
  return {bytes.begin(), bytes.end()};
}

std::string tile_entry_name(std::string_view hash) {
  std::string name = "tiles/";
  name.append(hash);
  name.append(".zst");
  return name;
}

std::string blob_entry_name(std::string_view hash) {
  std::string name = "blobs/";
  name.append(hash);
  name.append(".zst");
  return name;
}

SharedBytes Object::raw() const {
  if (const Blob* b = blob()) return b->bytes;
  return std::make_shared<const std::vector<std::uint8_t>>(tile_le(*tile()->tile));
}

std::vector<std::uint8_t> Object::compressed() const {
  if (const Blob* b = blob()) return compress_frame(*b->bytes);
  return compress_frame(tile_le(*tile()->tile));
}

std::expected<CompressedMap, FormatError> par_compress(
    const std::vector<std::pair<std::string, Object>>& items) {
  const auto n = static_cast<std::int64_t>(items.size());
  std::vector<SharedBytes> out(items.size());
  const std::int64_t processors = online_processors();
  if (n >= 2 && processors >= 2) {
    // W workers on the pool, each taking the next item until none is left.
    const std::int64_t workers = std::min({n, processors, kMaxCompressWorkers});
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> failed{false};
    marblewick_base::parallel_for_each(workers, [&](std::int64_t) {
      // No exception leaves a worker: a failure fails the whole call once
      // every worker has ended.
      try {
        for (std::int64_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
          const auto k = static_cast<std::size_t>(i);
          out[k] = std::make_shared<const std::vector<std::uint8_t>>(items[k].second.compressed());
        }
      } catch (const marblewick_base::Panic& panic) {
        marblewick_base::report_panic(panic);
        failed.store(true);
      } catch (const std::bad_alloc&) {
        failed.store(true);
      }
    });
    if (failed.load()) {
      return std::unexpected(FormatError::io(marblewick_base::files::OsError(
          marblewick_base::files::OsErrorKind::Other, "compression worker panicked")));
    }
  } else {
    try {
      for (std::size_t i = 0; i < items.size(); ++i) {
        out[i] = std::make_shared<const std::vector<std::uint8_t>>(items[i].second.compressed());
      }
    } catch (const std::bad_alloc&) {
      return std::unexpected(FormatError::io(marblewick_base::files::OsError(
          marblewick_base::files::OsErrorKind::OutOfMemory, "out of memory")));
    }
  }
  CompressedMap map;
  map.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) map.emplace(items[i].first, std::move(out[i]));
  return map;
}

}  // namespace marblewick_format::store
