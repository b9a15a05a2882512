#include "libs/format/zip.hpp"

#include "libs/base/crc32.hpp"
#include "libs/format/zip/limits.hpp"
#include "libs/format/zip/records.hpp"

#include <utility>

namespace marblewick_format::zip {
namespace {

// Every entry carries these: version 2.0, names in UTF-8 (flag bit 11),
// stored, modified at 00:00 on 1980-01-01 (the earliest DOS date).
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = 33;

void put_u16(std::vector<std::uint8_t>& out, std::uint64_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, (v >> 16) & 0xFFFF);
}

template <typename Bytes>
void put_bytes(std::vector<std::uint8_t>& out, const Bytes& bytes) {
  out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
             reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
}

}  // namespace

std::expected<void, FormatError> ZipWriter::add(std::string_view name,
                                                std::span<const std::uint8_t> data) {
  if (auto error = check_add(count_, archive_.size(), name.size(), data.size())) {
    return std::unexpected(std::move(*error));
  }
  if (auto error = check_entry_name(name)) return std::unexpected(std::move(*error));

  const std::uint32_t crc = marblewick_base::crc32(std::as_bytes(data));
  const std::uint64_t offset = archive_.size();

  put_u32(archive_, kLocalSignature);
  put_u16(archive_, kVersion);
  put_u16(archive_, kFlagUtf8);
  put_u16(archive_, kMethodStored);
  put_u16(archive_, kDosTime);
  put_u16(archive_, kDosDate);
  put_u32(archive_, crc);
  put_u32(archive_, data.size());  // compressed size
  put_u32(archive_, data.size());  // uncompressed size
  put_u16(archive_, name.size());
  put_u16(archive_, 0);  // extra field length
  put_bytes(archive_, name);
  put_bytes(archive_, data);

  put_u32(directory_, kCentralSignature);
  put_u16(directory_, kVersion);  // made by
  put_u16(directory_, kVersion);  // needed to extract
  put_u16(directory_, kFlagUtf8);
  put_u16(directory_, kMethodStored);
  put_u16(directory_, kDosTime);
  put_u16(directory_, kDosDate);
  put_u32(directory_, crc);
  put_u32(directory_, data.size());
  put_u32(directory_, data.size());
  put_u16(directory_, name.size());
  put_u16(directory_, 0);  // extra field length
  put_u16(directory_, 0);  // comment length
  put_u16(directory_, 0);  // disk number start
  put_u16(directory_, 0);  // internal attributes
  put_u32(directory_, 0);  // external attributes
  put_u32(directory_, offset);
  put_bytes(directory_, name);

  ++count_;
  return {};
}

std::expected<std::vector<std::uint8_t>, FormatError> ZipWriter::finish() && {
  std::vector<std::uint8_t> archive = std::move(archive_);
  const std::vector<std::uint8_t> directory = std::move(directory_);
  if (auto error = check_finish(archive.size(), directory.size())) {
    return std::unexpected(std::move(*error));
  }
  const std::uint64_t directory_offset = archive.size();
  archive.reserve(archive.size() + directory.size() + kEndRecordSize);
  put_bytes(archive, directory);
  put_u32(archive, kEndSignature);
  put_u16(archive, 0);  // this disk
  put_u16(archive, 0);  // disk where the directory starts
  put_u16(archive, count_);
  put_u16(archive, count_);
  put_u32(archive, directory.size());
  put_u32(archive, directory_offset);
  put_u16(archive, 0);  // comment length
  return archive;
}

}  // namespace marblewick_format::zip
