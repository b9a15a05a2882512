#pragma once
// What a document carries beside its pixels and layers: metadata packets,
// preserved PSD data and the export settings it remembers.

#include "libs/base/json/fields.hpp"
#include "libs/doc/blocks.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_doc {

struct Metadata {
  std::optional<std::string> xmp;
  std::optional<ByteBlock> exif;
  std::vector<std::pair<std::string, std::string>> text;
  std::vector<std::pair<std::uint16_t, ByteBlock>> psd_resources;  // PSD image resources by id
  std::vector<PsdBlock> psd_global_blocks;

  bool operator==(const Metadata&) const = default;
};

// Export settings remembered with a document. A key is written only when set.
struct FileEncoding {
  std::optional<std::uint8_t> jpeg_quality;
  std::optional<bool> webp_lossless;
  std::optional<std::uint8_t> webp_quality;
  std::optional<std::uint8_t> png_stereo;

  bool operator==(const FileEncoding&) const = default;

  static constexpr std::string_view json_name = "FileEncoding";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    constexpr auto unset = [](const auto& value) { return !value.has_value(); };
    return json::Fields{
        json::optional("jpegQuality", &FileEncoding::jpeg_quality).skip_when(unset),
        json::optional("webpLossless", &FileEncoding::webp_lossless).skip_when(unset),
        json::optional("webpQuality", &FileEncoding::webp_quality).skip_when(unset),
        json::optional("pngStereo", &FileEncoding::png_stereo).skip_when(unset),
    };
  }
};

}  // namespace marblewick_doc
