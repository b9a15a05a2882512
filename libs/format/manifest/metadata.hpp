#pragma once
// The document metadata in the manifest: the XMP packet inline, the EXIF
// data and preserved PSD resources and global blocks as blobs.

#include "libs/base/json/fields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace marblewick_format::manifest {

struct MetadataM {
  std::optional<std::string> xmp;
  std::optional<std::string> exif;  // blob hash; none when absent or empty
  std::vector<std::pair<std::string, std::string>> text;
  // [id, name, blob hash]
  std::vector<std::tuple<std::uint16_t, std::string, std::string>> psd_resources;
  // [signature, key, blob hash]; signature and key as 8 lowercase hex digits
  std::vector<std::tuple<std::string, std::string, std::string>> psd_global_blocks;

  bool operator==(const MetadataM&) const = default;

  // Every key is always written, "text" too when it is empty.
  static constexpr std::string_view json_name = "MetadataM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::optional("xmp", &MetadataM::xmp),
        json::optional("exif", &MetadataM::exif),
        json::with_default("text", &MetadataM::text),
        json::required("psd_resources", &MetadataM::psd_resources),
        json::required("psd_global_blocks", &MetadataM::psd_global_blocks),
    };
  }
};

}  // namespace marblewick_format::manifest
