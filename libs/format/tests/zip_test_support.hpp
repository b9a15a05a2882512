#pragma once
// Small helpers of the ZIP tests: archives from name and data pairs, field
// patches for crafting faulty archives, and raw DEFLATE streams.

#include "libs/format/zip.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_format::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::span<const std::uint8_t> span_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A stored archive of the entries, in order; every add must succeed.
inline Bytes stored_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip::ZipWriter writer;
  for (const auto& [name, data] : entries) {
    const auto added = writer.add(name, span_of(data));
    EXPECT_TRUE(added) << name << ": " << added.error().message();
  }
  auto archive = std::move(writer).finish();
  EXPECT_TRUE(archive);
  return archive ? std::move(*archive) : Bytes();
}

inline void set_u16(Bytes& bytes, std::size_t offset, std::uint16_t v) {
  bytes.at(offset) = static_cast<std::uint8_t>(v);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

inline void set_u32(Bytes& bytes, std::size_t offset, std::uint32_t v) {
  set_u16(bytes, offset, static_cast<std::uint16_t>(v));
  set_u16(bytes, offset + 2, static_cast<std::uint16_t>(v >> 16));
}

inline std::uint32_t get_u32(const Bytes& bytes, std::size_t offset) {
  return *zip::u32_at(bytes, offset);
}

// Offsets of an archive without comment, as the writer lays it out.
inline std::size_t end_record(const Bytes& archive) { return archive.size() - 22; }
inline std::size_t central_record(const Bytes& archive, std::size_t index) {
  std::size_t at = get_u32(archive, end_record(archive) + 16);
  for (std::size_t i = 0; i < index; ++i) {
    at += 46 + *zip::u16_at(archive, at + 28) + *zip::u16_at(archive, at + 30) +
          *zip::u16_at(archive, at + 32);
  }
  return at;
}
inline std::size_t local_header(const Bytes& archive, std::size_t index) {
  return get_u32(archive, central_record(archive, index) + 42);
}

// `data` as a raw DEFLATE stream (no zlib header or trailer).
inline Bytes raw_deflate(std::string_view data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A one-entry archive whose data is `stored` under method `method`, declaring
// `declared_size` bytes with the CRC-32 of `content`.
inline Bytes method_archive(std::string_view name, const Bytes& stored, std::uint16_t method,
                            std::string_view content, std::uint32_t declared_size) {
  Bytes archive = stored_archive(
      {{std::string(name), std::string(stored.begin(), stored.end())}});
  const std::size_t local = local_header(archive, 0);
  const std::size_t central = central_record(archive, 0);
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  set_u16(archive, local + 8, method);
  set_u16(archive, central + 10, method);
  set_u32(archive, central + 16, crc);
  set_u32(archive, central + 24, declared_size);
  return archive;
}

}  // namespace marblewick_format::testing
