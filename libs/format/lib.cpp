#include "libs/format/lib.hpp"

#include "libs/doc/document.hpp"
#include "libs/format/read.hpp"
#include "libs/format/store.hpp"
#include "libs/format/zip.hpp"

#include <cstring>

#include <fmt/format.h>

namespace marblewick_format {

std::string FormatError::message() const {
  switch (kind_) {
    case Corrupt:
      return fmt::format("corrupt .mwick bundle: {}", text_);
    case Unsupported:
      return fmt::format("unsupported .mwick feature: {}", text_);
    case TooNew:
      return fmt::format("bundle written by a newer version (format {}, this build reads up to {})",
                         found_, newest_);
    case LimitExceeded:
      return fmt::format("limit exceeded: {}", text_);
    case NonFinite:
      return fmt::format(
          "`{}` is NaN or infinite, which a .mwick manifest cannot hold; reset that value and "
          "save again",
          text_);
    case Io:
      return fmt::format("I/O: {}", text_);
    case Json:
      return fmt::format("manifest JSON: {}", text_);
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, FormatError> save_to_bytes(
    const marblewick_doc::Document& document, const SaveOptions& options) {
  store::MwickWriter writer;
  auto saved = writer.save_zip(document, options);
  if (!saved) return std::unexpected(std::move(saved.error()));
  return std::move(saved->bytes);
}

std::expected<marblewick_doc::Document, FormatError> load_path_with(
    const std::filesystem::path& path, const LoadLimits& limits) {
  // A folder is a bundle; a path whose metadata cannot be read is tried as
  // a file, whose reader then reports why.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    store::DirSource source(path);
    return store::load(source, limits);
  }
  auto bytes = read::read_file_with(path, read::kReadChunkBytes);
  if (!bytes) return std::unexpected(FormatError::io(std::move(bytes.error())));
  auto reader = zip::ZipReader::open(*bytes);
  if (!reader) return std::unexpected(std::move(reader.error()));
  store::ZipSource source(std::move(*reader));
  return store::load(source, limits);
}

bool is_mwick(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kManifest = "manifest.json";
  if (bytes.size() < 4) return false;
  const std::uint32_t signature = static_cast<std::uint32_t>(bytes[0]) |
                                  static_cast<std::uint32_t>(bytes[1]) << 8 |
                                  static_cast<std::uint32_t>(bytes[2]) << 16 |
                                  static_cast<std::uint32_t>(bytes[3]) << 24;
  if (signature != 0x04034b50) return false;
  // The save writes manifest.json first: found without the central directory.
  if (bytes.size() >= 43 && (bytes[26] | bytes[27] << 8) == 13 &&
      std::memcmp(bytes.data() + 30, kManifest.data(), kManifest.size()) == 0) {
    return true;
  }
  auto reader = zip::ZipReader::open(bytes);
  return reader && reader->find(kManifest) != nullptr;
}

}  // namespace marblewick_format
