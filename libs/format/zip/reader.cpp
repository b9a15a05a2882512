#include "libs/format/zip.hpp"

#include "libs/base/crc32.hpp"
#include "libs/base/utf8.hpp"
#include "libs/format/zip/records.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace marblewick_format::zip {
namespace {

// Largest up-front reservation for DEFLATE output; beyond it the buffer grows
// with what the stream really produces.
constexpr std::uint64_t kMaxInflateReserve = 64ull << 20;
// DEFLATE cannot expand data by more than about 1032 to 1.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::size_t kInflateStep = 8192;

std::unexpected<FormatError> corrupt(std::string text) {
  return std::unexpected(FormatError::corrupt(std::move(text)));
}

// Whether [offset, offset + size) lies within `length` bytes, without overflow.
bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t length) {
  return offset <= length && size <= length - offset;
}

// Reads fields through u16_at and u32_at, keeping the first failure: 0 is
// read after it, and the caller returns the error at its next check.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t u16(std::uint64_t offset) { return take(u16_at(bytes_, offset)); }
  std::uint64_t u32(std::uint64_t offset) { return take(u32_at(bytes_, offset)); }

  std::optional<FormatError> error;

 private:
  template <typename T>
  std::uint64_t take(std::expected<T, FormatError> value) {
    if (value) return *value;
    if (!error) error = std::move(value.error());
    return 0;
  }

  std::span<const std::uint8_t> bytes_;
};

// The end record's position: the highest p from which the record and its
// comment reach exactly the end of the bytes and whose directory ends at p.
std::optional<std::uint64_t> find_end_record(std::span<const std::uint8_t> bytes) {
  const std::uint64_t length = bytes.size();
  const std::uint64_t lowest =
      length > kEndRecordSize + kMaxCommentSize ? length - kEndRecordSize - kMaxCommentSize : 0;
  for (std::uint64_t p = length - kEndRecordSize;; --p) {
    // The record lies wholly within the bytes, so these reads cannot fail.
    if (*u32_at(bytes, p) == kEndSignature &&
        p + kEndRecordSize + *u16_at(bytes, p + 20) == length &&
        std::uint64_t{*u32_at(bytes, p + 16)} + *u32_at(bytes, p + 12) == p) {
      return p;
    }
    if (p == lowest) return std::nullopt;
  }
}

struct Inflater {
  z_stream stream{};
  int status = Z_OK;

  Inflater() { status = inflateInit2(&stream, -MAX_WBITS); }  // raw: no header, no trailer
  ~Inflater() {
    if (status == Z_OK) inflateEnd(&stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

// A decoder that cannot get memory is the machine's fault, not the entry's.
std::unexpected<FormatError> decoder_error(const Entry& entry, const z_stream& stream, int code) {
  if (code == Z_MEM_ERROR) {
    return std::unexpected(FormatError::io(marblewick_base::files::OsError(
        marblewick_base::files::OsErrorKind::OutOfMemory, "out of memory")));
  }
  const char* message = stream.msg != nullptr ? stream.msg : zError(code);
  return corrupt(fmt::format("zip entry `{}`: {}", entry.name, message));
}

// Decodes the raw DEFLATE stream `input` of `entry`, allowing one byte
// beyond the declared size so that an over-long stream shows itself.
std::expected<std::vector<std::uint8_t>, FormatError> inflate_entry(
    const Entry& entry, std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> out;
  const std::uint64_t ratio_bound =
      input.size() > UINT64_MAX / kMaxDeflateRatio ? UINT64_MAX : input.size() * kMaxDeflateRatio;
  out.reserve(std::min({ratio_bound, entry.size, kMaxInflateReserve}));

  Inflater inflater;
  if (inflater.status != Z_OK) return decoder_error(entry, inflater.stream, inflater.status);
  z_stream& z = inflater.stream;
  // Compressed sizes come from 32-bit fields, so the input fits zlib's uInt.
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  std::array<std::uint8_t, kInflateStep> scratch;
  while (true) {
    const std::uint64_t room = entry.size - std::min<std::uint64_t>(out.size(), entry.size) + 1;
    const uInt offered = static_cast<uInt>(std::min<std::uint64_t>(kInflateStep, room));
    const uInt in_before = z.avail_in;
    z.next_out = scratch.data();
    z.avail_out = offered;
    const int code = inflate(&z, Z_NO_FLUSH);
    const uInt produced = offered - z.avail_out;
    out.insert(out.end(), scratch.data(), scratch.data() + produced);

    if (out.size() > entry.size) {
      return corrupt(fmt::format("zip entry `{}` has wrong size", entry.name));
    }
    if (code == Z_STREAM_END) break;
    if (code != Z_OK && code != Z_BUF_ERROR) return decoder_error(entry, z, code);
    if (z.avail_in == in_before && produced == 0) {
      return corrupt(fmt::format("zip entry `{}`: incomplete deflate stream", entry.name));
    }
  }
  return out;
}

}  // namespace

std::expected<std::uint16_t, FormatError> u16_at(std::span<const std::uint8_t> bytes,
                                                 std::uint64_t offset) {
  if (!within(offset, 2, bytes.size())) return corrupt("truncated zip");
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::expected<std::uint32_t, FormatError> u32_at(std::span<const std::uint8_t> bytes,
                                                 std::uint64_t offset) {
  if (!within(offset, 4, bytes.size())) return corrupt("truncated zip");
  return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
         std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

std::expected<ZipReader, FormatError> ZipReader::open(std::span<const std::uint8_t> bytes) {
  const std::uint64_t length = bytes.size();
  if (length < kEndRecordSize) return corrupt("not a zip archive (too short)");
  const auto end = find_end_record(bytes);
  if (!end) return corrupt("zip end-of-central-directory not found");

  FieldReader field(bytes);
  const std::uint64_t total = field.u16(*end + 10);
  const std::uint64_t directory_offset = field.u32(*end + 16);
  if (field.error) return std::unexpected(std::move(*field.error));
  const std::uint64_t directory_end = *end;

  ZipReader reader;
  reader.bytes_ = bytes;
  // A declared count larger than the bytes can hold reserves no more than they can.
  reader.entries_.reserve(std::min(total, length / kCentralRecordSize));

  std::uint64_t cursor = directory_offset;
  for (std::uint64_t i = 0; i < total; ++i) {
    if (!within(cursor, kCentralRecordSize, directory_end)) {
      return corrupt("truncated zip central directory entry");
    }
    if (field.u32(cursor) != kCentralSignature) return corrupt("bad zip central directory entry");
    const std::uint64_t flags = field.u16(cursor + 8);
    Entry entry;
    entry.method = static_cast<std::uint16_t>(field.u16(cursor + 10));
    entry.crc32 = static_cast<std::uint32_t>(field.u32(cursor + 16));
    entry.compressed_size = field.u32(cursor + 20);
    entry.size = field.u32(cursor + 24);
    const std::uint64_t name_length = field.u16(cursor + 28);
    const std::uint64_t extra_length = field.u16(cursor + 30);
    const std::uint64_t comment_length = field.u16(cursor + 32);
    const std::uint64_t local_offset = field.u32(cursor + 42);
    // The fixed part lies within the directory, so none of these failed.

    const std::uint64_t name_start = cursor + kCentralRecordSize;
    if (!within(name_start, name_length, directory_end)) {
      return corrupt("zip entry name out of range");
    }
    entry.name = marblewick_base::to_valid_utf8(bytes.subspan(name_start, name_length));
    if ((flags & 1) != 0) return corrupt("encrypted zip entries");
    const std::uint64_t next = name_start + name_length + extra_length + comment_length;
    if (next > directory_end) return corrupt("zip central directory entry out of range");

    // Only the local header's own name and extra lengths matter: they place
    // the data. Its other fields are the directory's to state.
    const std::uint64_t local_signature = field.u32(local_offset);
    if (field.error) return std::unexpected(std::move(*field.error));
    if (local_signature != kLocalSignature) return corrupt("bad zip local header");
    const std::uint64_t local_name_length = field.u16(local_offset + 26);
    const std::uint64_t local_extra_length = field.u16(local_offset + 28);
    if (field.error) return std::unexpected(std::move(*field.error));

    entry.data_offset = local_offset + kLocalHeaderSize + local_name_length + local_extra_length;
    if (!within(entry.data_offset, entry.compressed_size, length)) {
      return corrupt(fmt::format("zip entry `{}` out of range", entry.name));
    }
    reader.entries_.push_back(std::move(entry));
    cursor = next;
  }

  for (std::size_t i = 0; i < reader.entries_.size(); ++i) {
    reader.index_.try_emplace(reader.entries_[i].name, i);  // the first of a name stays
  }
  return reader;
}

const Entry* ZipReader::find(std::string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::expected<std::vector<std::uint8_t>, FormatError> ZipReader::read(const Entry& entry,
                                                                      std::uint64_t max) const {
  if (entry.size > max) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("zip entry `{}` is {} bytes (max {})", entry.name, entry.size, max)));
  }
  if (!within(entry.data_offset, entry.compressed_size, bytes_.size())) {
    return corrupt(fmt::format("zip entry `{}` out of range", entry.name));
  }
  const auto input = bytes_.subspan(entry.data_offset, entry.compressed_size);

  std::vector<std::uint8_t> out;
  switch (entry.method) {
    case kMethodStored:
      // Sizes that differ fail below in any case; refusing them here spares
      // copying a large range that was never this entry's.
      if (entry.compressed_size != entry.size) {
        return corrupt(fmt::format("zip entry `{}` has wrong size", entry.name));
      }
      out.assign(input.begin(), input.end());
      break;
    case kMethodDeflate: {
      auto inflated = inflate_entry(entry, input);
      if (!inflated) return std::unexpected(std::move(inflated.error()));
      out = std::move(*inflated);
      break;
    }
    default:
      return std::unexpected(FormatError::unsupported(
          fmt::format("zip compression method {} for `{}`", entry.method, entry.name)));
  }
  if (out.size() != entry.size || out.size() > max) {
    return corrupt(fmt::format("zip entry `{}` has wrong size", entry.name));
  }
  if (marblewick_base::crc32(std::as_bytes(std::span(out))) != entry.crc32) {
    return corrupt(fmt::format("zip entry `{}` failed its CRC check", entry.name));
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, FormatError> ZipReader::read_by_name(
    std::string_view name, std::uint64_t max) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return corrupt(fmt::format("missing `{}`", name));
  return read(*entry, max);
}

}  // namespace marblewick_format::zip
