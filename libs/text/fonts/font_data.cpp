#include "libs/text/fonts/font_data.hpp"

#include "libs/text/tables/bytes.hpp"
#include "libs/text/tables/sfnt.hpp"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace marblewick_text::fonts {

namespace {

using sfnt::FileKind;

// The fvar axis count of the face whose directory is at `offset`: 0 without
// a readable fvar of at least 16 bytes; none when the directory cannot be read.
std::optional<std::uint32_t> axis_count(const BeBytes& data, std::uint64_t offset) {
  const auto tables = sfnt::table_directory(data, offset);
  if (!tables) return std::nullopt;
  const auto fvar = sfnt::find_table(*tables, tag("fvar"));
  if (!fvar || fvar->length < 16) return 0u;
  return std::uint32_t{data.u16(std::uint64_t{fvar->offset} + 8).value_or(0)};
}

void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}

std::optional<std::vector<std::uint8_t>> copy_of(std::span<const std::uint8_t> bytes) {
  try {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<FontBlob> sanitize_font_blob(FontBlob blob) {
  const BeBytes data(blob.bytes());
  if (data.size() > kMaxFontBytes || data.size() < 12) return std::nullopt;
  const FileKind kind = sfnt::file_kind(data);
  if (kind == FileKind::Other) return std::nullopt;
  if (kind != FileKind::Collection) {
    const auto axes = axis_count(data, 0).value_or(0);
    if (axes > kMaxVariationAxes) return std::nullopt;
    return blob;
  }
  const std::uint32_t n = *data.u32(8);
  if (n == 0 || n > kMaxCollectionFaces || std::uint64_t{n} * 4 + 12 > data.size()) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> kept;
  std::uint32_t total_axes = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t offset = *data.u32(12 + std::uint64_t{i} * 4);
    if (std::find(kept.begin(), kept.end(), offset) != kept.end()) continue;
    const auto axes = axis_count(data, offset);
    if (!axes) continue;
    total_axes += *axes;
    if (total_axes > kMaxVariationAxes) return std::nullopt;
    kept.push_back(offset);
  }
  if (kept.empty()) return std::nullopt;
  if (kept.size() == n) return blob;
  auto bytes = copy_of(data.data());
  if (!bytes) return std::nullopt;
  put_u32(*bytes, 8, static_cast<std::uint32_t>(kept.size()));
  for (std::size_t k = 0; k < kept.size(); ++k) put_u32(*bytes, 12 + 4 * k, kept[k]);
  return FontBlob::make(std::move(*bytes));
}

std::vector<std::uint8_t> inflate_font(std::span<const std::uint8_t> deflated) {
  std::vector<std::uint8_t> out;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return out;
  constexpr std::size_t kChunk = 32 * 1024;
  std::size_t fed = 0;
  std::vector<std::uint8_t> buffer(64 * 1024);
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (z.avail_in == 0 && fed < deflated.size()) {
      const std::size_t take = std::min(kChunk, deflated.size() - fed);
      z.next_in = const_cast<Bytef*>(deflated.data() + fed);
      z.avail_in = static_cast<uInt>(take);
      fed += take;
    }
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    if (out.size() > kMaxInflatedBytes) {
      rc = Z_DATA_ERROR;
      break;
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed < deflated.size()) rc = Z_OK;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  return out;
}

std::optional<FontBlob> isolated_face(FontBlob blob, std::uint32_t index) {
  const BeBytes data(blob.bytes());
  if (data.size() < 12) return std::nullopt;
  const FileKind kind = sfnt::file_kind(data);
  if (kind == FileKind::Other) return std::nullopt;
  if (kind != FileKind::Collection) {
    if (index != 0) return std::nullopt;
    return blob;
  }
  if (data.size() > kMaxFontBytes || data.size() < 16 + std::uint64_t{4} * index) {
    return std::nullopt;
  }
  const auto offset = sfnt::face_offset(data, index);
  if (!offset || !sfnt::table_directory(data, *offset)) return std::nullopt;
  auto bytes = copy_of(data.data());
  if (!bytes) return std::nullopt;
  put_u32(*bytes, 8, 1);
  put_u32(*bytes, 12, *offset);
  return FontBlob::make(std::move(*bytes));
}

}  // namespace marblewick_text::fonts
