#pragma once
// What a document carries beside its pixels and layers: metadata packets,
// preserved PSD data and the export settings it remembers.

#include "libs/base/json/fields.hpp"
#include "libs/doc/blocks.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_doc {

// A PSD image resource kept from an imported file.
struct PsdResource {
  std::uint16_t id = 0;
  std::string name;
  ByteBlock data;

  bool operator==(const PsdResource&) const = default;
};

// A PSD global tagged block kept from an imported file: its signature
// ("8BIM", "8B64") and key ("Patt", "Txt2"...) as read.
struct PsdGlobalBlock {
  std::array<std::uint8_t, 4> signature{};
  std::array<std::uint8_t, 4> key{};
  ByteBlock data;

  bool operator==(const PsdGlobalBlock&) const = default;
};

struct Metadata {
  std::optional<std::string> xmp;
  std::optional<ByteBlock> exif;
  std::vector<std::pair<std::string, std::string>> text;
  std::vector<PsdResource> psd_resources;
  std::vector<PsdGlobalBlock> psd_global_blocks;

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
