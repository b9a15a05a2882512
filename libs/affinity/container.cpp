#include "libs/affinity/container.hpp"

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "libs/affinity/bytes.hpp"
#include "libs/base/crc32.hpp"
#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"
#include "libs/base/utf8.hpp"

namespace marblewick_affinity::container {
namespace {

using bytes::read;
using bytes::range;

#define AF_TRY(var, expr)                                 \
  auto var##_result = (expr);                             \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = std::move(*var##_result)

constexpr Error kTruncated = bytes::kTruncated;

bool has_tag(std::span<const std::byte> b, const char (&tag)[5]) {
  return std::memcmp(b.data(), tag, 4) == 0;
}

enum class TableTag { Fat, Ft2, Ft3, Ft4 };

std::optional<TableTag> table_tag(std::span<const std::byte> b) {
  if (has_tag(b, "#FAT")) return TableTag::Fat;
  if (has_tag(b, "#FT2")) return TableTag::Ft2;
  if (has_tag(b, "#FT3")) return TableTag::Ft3;
  if (has_tag(b, "#FT4")) return TableTag::Ft4;
  return std::nullopt;
}

std::uint8_t method_flags(std::uint8_t code) {
  switch (code) {
    case 1: return 0x01;
    case 2: return 0x41;
    case 3: return 0x81;
    case 4: return 0xC1;
    default: return 0x00;
  }
}

// The id map holds up to 4,194,304 of these: kept small, without the name.
struct IdRecord {
  std::uint64_t generation = 0;
  std::uint64_t data_offset = 0;
  std::uint64_t decoded_size = 0;
  std::uint64_t stored_size = 0;
  std::uint32_t checksum = 0;
  std::uint8_t flags = 0;
  bool live = false;  // false: removed
};

}  // namespace

std::expected<Archive, Error> Archive::open(std::span<const std::byte> file, ReadLimits limits) {
  const std::uint64_t size = file.size();
  static constexpr std::byte kSignature[4] = {std::byte{0x00}, std::byte{0xFF}, std::byte{0x4B}, std::byte{0x41}};
  if (size < 4 || std::memcmp(file.data(), kSignature, 4) != 0) {
    return std::unexpected(Error::damaged("missing container signature"));
  }
  if (size < 8) return std::unexpected(kTruncated);
  Archive a;
  a.file_ = file;
  a.limits_ = limits;
  a.version_ = bytes::le<std::uint16_t>(file.subspan(4));
  if (a.version_ < 8 || a.version_ > 12) return std::unexpected(Error::unsupported("unknown container version"));
  a.variant_ = bytes::le<std::uint16_t>(file.subspan(6));
  if (a.variant_ & 0x3) return std::unexpected(Error::unsupported("container variant"));
  if (size < 12) return std::unexpected(kTruncated);
  if (!has_tag(file.subspan(8), "nsrP")) {
    return std::unexpected(
        Error::unsupported("this AF file is a library (assets, brushes or styles), not a document"));
  }
  if (size < 16) return std::unexpected(kTruncated);
  if (!has_tag(file.subspan(12), "#Inf")) return std::unexpected(Error::damaged("missing information header"));
  if (size < 68) return std::unexpected(kTruncated);
  if (!has_tag(file.subspan(64), "Prot")) return std::unexpected(Error::damaged("missing protocol header"));
  a.first_table_ = bytes::le<std::uint64_t>(file.subspan(16));
  a.thumbnail_offset_ = bytes::le<std::uint64_t>(file.subspan(24));
  const std::uint64_t value = bytes::le<std::uint64_t>(file.subspan(48));
  a.header_value_ = value > 0xFFFFFFFFu ? 0 : std::uint32_t(value);

  std::unordered_map<std::uint32_t, std::string> names;
  std::unordered_map<std::uint32_t, IdRecord> ids;
  std::unordered_set<std::uint64_t> seen;
  std::uint64_t name_total = 0;

  for (std::uint64_t offset = a.first_table_; offset != 0;) {
    if (!seen.insert(offset).second) return std::unexpected(Error::damaged("allocation tables form a cycle"));
    if (a.table_count_ == kMaxTables) return std::unexpected(Error::limit("too many saved revisions"));
    AF_TRY(tag_bytes, range(file, offset, 4));
    const auto tag = table_tag(tag_bytes);
    if (!tag) return std::unexpected(Error::damaged("missing allocation table"));
    AF_TRY(head, range(file, offset, 59));
    ++a.table_count_;
    const std::uint64_t next = bytes::le<std::uint64_t>(head.subspan(4));
    const std::uint64_t generation = bytes::le<std::uint64_t>(head.subspan(12));
    const std::uint32_t records = bytes::le<std::uint32_t>(head.subspan(44));
    const std::uint16_t trailers = bytes::le<std::uint16_t>(head.subspan(56));
    const std::uint64_t extra = *tag == TableTag::Fat ? 0 : *tag == TableTag::Ft4 ? 8 : 4;
    const bool method_codes = *tag == TableTag::Fat || *tag == TableTag::Ft2;

    std::uint64_t pos = offset + 59;
    for (std::uint32_t r = 0; r < records; ++r) {
      AF_TRY(start, range(file, pos, 5));
      const std::uint32_t id = bytes::le<std::uint32_t>(start);
      const std::uint8_t kind = std::uint8_t(start[4]);
      if (kind > 2) return std::unexpected(Error::damaged("unknown allocation record"));
      pos += 5;
      IdRecord record{.generation = generation};
      if (kind != 2) {
        AF_TRY(fixed, range(file, pos, 29));
        record.live = true;
        record.data_offset = bytes::le<std::uint64_t>(fixed);
        record.decoded_size = bytes::le<std::uint64_t>(fixed.subspan(8));
        record.stored_size = bytes::le<std::uint64_t>(fixed.subspan(16));
        record.checksum = bytes::le<std::uint32_t>(fixed.subspan(24));
        const std::uint8_t code = std::uint8_t(fixed[28]);
        record.flags = method_codes ? method_flags(code) : code;
        pos += 29;
        AF_TRY(skipped, range(file, pos, extra));
        (void)skipped;
        pos += extra;
        if (kind == 0) {
          AF_TRY(len_bytes, range(file, pos, 2));
          const std::uint16_t len = bytes::le<std::uint16_t>(len_bytes);
          pos += 2;
          AF_TRY(name_bytes, range(file, pos, len));
          pos += len;
          if (!names.contains(id)) {
            std::string name = marblewick_base::to_valid_utf8(
                std::string_view(reinterpret_cast<const char*>(name_bytes.data()), name_bytes.size()));
            name_total += name.size();
            if (name_total > kMaxNameBytes) return std::unexpected(Error::limit("archive entry names too large"));
            names.emplace(id, std::move(name));
          }
        }
      }
      auto found = ids.find(id);
      if (found != ids.end()) {
        if (found->second.generation >= generation) continue;
        found->second = record;
      } else {
        if (ids.size() == kMaxEntryIds) return std::unexpected(Error::limit("too many archive entries"));
        ids.emplace(id, record);
      }
    }
    for (std::uint16_t t = 0; t < trailers; ++t) {
      AF_TRY(len_bytes, range(file, pos, 2));
      const std::uint64_t len = bytes::le<std::uint16_t>(len_bytes);
      AF_TRY(item, range(file, pos, 12 + len));
      (void)item;
      pos += 12 + len;
    }
    offset = next;
  }

  // Two live ids with one name: the higher generation wins, then the lower id.
  std::unordered_map<std::string_view, std::pair<std::uint64_t, std::uint32_t>> winners;
  for (const auto& [id, record] : ids) {
    if (!record.live) continue;
    auto name = names.find(id);
    if (name == names.end()) continue;
    auto [it, fresh] = winners.try_emplace(name->second, record.generation, id);
    if (!fresh) {
      auto& [gen, won] = it->second;
      if (record.generation > gen || (record.generation == gen && id < won)) it->second = {record.generation, id};
    }
  }
  for (const auto& [name, winner] : winners) {
    const IdRecord& r = ids.at(winner.second);
    Entry e{std::string(name), r.data_offset, r.decoded_size, r.stored_size, winner.second, r.checksum, r.flags};
    a.entries_.emplace(e.name, std::move(e));
  }
  return a;
}

std::expected<std::vector<std::byte>, Error> Archive::read(std::string_view name) {
  const auto found = entries_.find(name);
  if (found == entries_.end()) return std::unexpected(Error::damaged("missing archive entry"));
  const Entry& e = found->second;
  if (e.decoded_size > limits_.entry_limit || !marblewick_base::fits_in_memory(e.decoded_size)) {
    return std::unexpected(Error::limit("archive entry too large"));
  }
  const auto total = marblewick_base::checked_add(decoded_total_, e.decoded_size);
  if (!total || *total > limits_.document_limit) return std::unexpected(Error::limit("document too large"));
  decoded_total_ = *total;

  AF_TRY(tag, range(file_, e.data_offset, 4));
  if (!has_tag(tag, "#Fil")) return std::unexpected(Error::damaged("archive entry has no data block"));
  const std::uint8_t compression = e.flags & 0x3;
  const std::uint64_t stored_length = compression == 1 || compression == 2 ? e.stored_size : e.decoded_size;
  AF_TRY(stored, range(file_, e.data_offset + 4, stored_length));

  std::vector<std::byte> out;
  if (compression == 1) {
    AF_TRY(inflated, inflate(stored, e.decoded_size));
    out = std::move(inflated);
  } else if (compression == 2) {
    AF_TRY(unzstded, unzstd(stored, e.decoded_size));
    out = std::move(unzstded);
  } else {
    out.assign(stored.begin(), stored.end());
  }
  if (out.size() != e.decoded_size) return std::unexpected(Error::damaged("archive entry size mismatch"));
  if (auto done = unpredict(out, e.flags); !done) return std::unexpected(done.error());
  if (marblewick_base::crc32(out) != e.checksum) {
    return std::unexpected(Error::damaged("archive entry checksum mismatch"));
  }
  return out;
}

std::expected<void, Error> unpredict(std::span<std::byte> b, std::uint8_t flags) {
  const std::uint8_t predictor = flags >> 6;
  auto byte_delta = [&] {
    std::uint8_t s = 0;
    for (auto& x : b) {
      s = std::uint8_t(s + std::uint8_t(x));
      x = std::byte{s};
    }
  };
  switch (predictor) {
    case 0: return {};
    case 1: byte_delta(); return {};
    case 2:
      if (flags & 0x20) {
        byte_delta();
        if (b.size() == 65536) {
          std::vector<std::byte> copy(b.begin(), b.end());
          for (std::size_t i = 0; i < 32768; ++i) {
            b[2 * i] = copy[32768 + i];
            b[2 * i + 1] = copy[i];
          }
        }
      } else {
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
          sum = std::uint16_t(sum + (std::uint16_t(std::uint8_t(b[i])) | std::uint16_t(std::uint8_t(b[i + 1])) << 8));
          b[i] = std::byte(sum & 0xFF);
          b[i + 1] = std::byte(sum >> 8);
        }
      }
      return {};
    default: return std::unexpected(Error::unsupported("archive entry predictor"));
  }
}

}  // namespace marblewick_affinity::container
