#pragma once
// The PSD data of a layered TIFF: the image source data tag (a
// 36-byte header, then tagged blocks holding the layers) and the image
// resources of the PSD resources tag, both in the TIFF's byte order. Little-
// endian data is converted to PSD order before the PSD readers see it, and
// back when a little-endian file is written.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/file.hpp"
#include "libs/psd/io.hpp"
#include "libs/psd/layer.hpp"
#include "libs/psd/resources.hpp"
#include "libs/psd/tagged.hpp"

namespace marblewick_psd::tiff {

using error::PsdError;
using error::PsdResult;

// The two headers, NUL included: the ordinary layout and the large-document
// (PSB) layout.
inline constexpr std::string_view IMAGE_SOURCE_HEADER{"Adobe Photoshop Document Data Block\0", 36};
inline constexpr std::string_view IMAGE_SOURCE_HEADER_LARGE{
    "Adobe Photoshop Document Data V0002\0", 36};

struct ImageSourceData {
  // The global blocks other than the layer block and "LMsk", in stored
  // order.
  std::vector<tagged::TaggedBlock> blocks;
  // Whatever followed the last block that could be recognised.
  io::Bytes trailing;
  std::optional<layer::LayerInfo> layer_info;
  // The data of the "LMsk" block, as stored.
  std::optional<io::Bytes> global_mask;
  tagged::Key layer_key{'L', 'a', 'y', 'r'};  // "Layr", "Lr16" or "Lr32"
  bool large = false;                        // large-document (PSB) layout
  bool little_endian = false;                // read from little-endian bytes
  // Remarks of the byte-order conversion, for the caller to show.
  std::vector<std::string> notes;

  // The tag's bytes in either order; little-endian data is converted first,
  // its output admitted within `budget`.
  static PsdResult<ImageSourceData> from_bytes(
      std::span<const std::uint8_t> bytes, std::uint64_t budget = compression::MAX_DECODED_BYTES);
  // The layers of a decoded PSD file; the blocks are copied.
  static ImageSourceData from_psd(const file::PsdFile& psd);
  // The tag's bytes: the layer block, "LMsk", the other blocks and the
  // trailing bytes after the header, converted to little-endian order when
  // asked, with the notes of that conversion. `budget` bounds the layer
  // block's buffer and the conversion's output.
  PsdResult<std::pair<io::Bytes, std::vector<std::string>>> to_bytes(
      bool little_endian, std::uint64_t budget = compression::MAX_DECODED_BYTES) const;
};

// The image resources of a PSD resources tag in either order, and the notes of
// converting them (within `budget`).
PsdResult<std::pair<std::vector<resources::ImageResource>, std::vector<std::string>>>
resources_from_bytes(std::span<const std::uint8_t> bytes,
                     std::uint64_t budget = compression::MAX_DECODED_BYTES);

// The PSD resources tag's bytes, always big-endian: a little-endian file
// converts them with transcode::transcode_resources.
PsdResult<io::Bytes> resources_to_bytes(std::span<const resources::ImageResource> resources);

}  // namespace marblewick_psd::tiff
