#pragma once
// A whole PSD or PSB file in memory: header, colour mode data, image
// resources, the layer and mask section with its global blocks, and the
// merged image. Read in file order with the importer's two recoveries (the
// layers of a global layer block, a damaged merged image kept as bytes),
// written back byte for byte, and the merged image decoded or composited
// to 8-bit RGBA.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/header.hpp"
#include "libs/psd/image_data.hpp"
#include "libs/psd/io.hpp"
#include "libs/psd/layer.hpp"
#include "libs/psd/resources.hpp"
#include "libs/psd/tagged.hpp"
#include "libs/psd/tree.hpp"

namespace marblewick_psd::file {

using error::PsdError;
using error::PsdResult;

// Where the layers stood when they were read from a global "Layr", "Lr16"
// or "Lr32" block: written back there, in a block of the same key and
// signature, after `index` of the other global blocks.
struct LayerBlock {
  tagged::Key key{};
  tagged::Key signature{};
  std::size_t index = 0;
  std::optional<io::Bytes> padding;  // none: zero bytes to a multiple of 4

  bool operator==(const LayerBlock&) const = default;
};

// What became of the merged image while reading.
struct MergedOutcome {
  enum Kind : std::uint8_t {
    Decoded,   // `planes` holds every header channel, plane after plane
    Retained,  // kept compressed in the file, not decoded
    Failed,    // `error` says why; the stored bytes are kept as far as read
  };

  Kind kind = Retained;
  std::vector<std::uint8_t> planes;
  std::optional<PsdError> error;
};

// 8-bit RGBA pixels, row after row.
struct Rgba8 {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A global layer block whose layer info does not read: its index among the
// global blocks and the error.
struct UnreadableLayerBlock {
  std::size_t index = 0;
  PsdError error;
};

// Whether a global block with `key` may hold the layers: "Layr", "Lr16"
// and "Lr32". The importer's layer-block predicate.
bool can_recover_layers(tagged::Key key) noexcept;

struct PsdFile {
  header::Header header;
  io::Bytes color_mode_data;
  std::vector<resources::ImageResource> resources;
  std::optional<layer::LayerInfo> layer_info;
  std::optional<io::Bytes> global_mask_info;
  std::vector<tagged::TaggedBlock> global_blocks;  // without the layer block
  std::optional<LayerBlock> layer_block;
  io::Bytes section_tail;  // bytes at the end of the section that were not blocks
  image_data::ImageData merged;

  // Reads the file in one pass. `decode_merged_now(file)` is asked once
  // the layer and mask section is in: true decodes the merged image
  // (Decoded or Failed), false keeps it compressed (Retained).
  // `can_recover_layers(key)` names the global blocks that may hold the
  // layers of an 8-bit file (16- and 32-bit files take "Lr16" and
  // "Lr32"). Decoding stays within `budget` bytes.
  template <class MergedPredicate, class LayerPredicate>
  static PsdResult<std::pair<PsdFile, MergedOutcome>> from_bytes_and_merged_recovering(
      io::Reader& r, MergedPredicate&& decode_merged_now, LayerPredicate&& can_recover_layers,
      std::uint64_t budget = compression::MAX_DECODED_BYTES) {
    return read_recovering(r, decode_merged_now, can_recover_layers, budget);
  }

  // The file's bytes, or the first error and nothing.
  PsdResult<io::Bytes> to_bytes() const;

  // Reads the merged image at `r` into `merged` and decodes it: Decoded,
  // or Failed when the stored planes are kept but do not decode. An error
  // ends the reading and leaves `merged` unchanged.
  PsdResult<MergedOutcome> read_merged_decoded(
      io::Reader& r, std::uint64_t budget = compression::MAX_DECODED_BYTES);

  // Whether the first channel after the colour channels of the merged
  // image is its transparency.
  bool merged_has_alpha() const;

  // Without layer info: the first global "Layr", "Lr16" or "Lr32" block
  // and the error its layer info gives, when it gives one.
  std::optional<UnreadableLayerBlock> unreadable_layer_block() const;

  // The layer tree of the layer info (empty without one).
  std::vector<tree::LayerNode> layer_tree_max_depth(std::size_t max_depth) const;

  // The merged image as 8-bit RGBA; the white matte of a transparent RGB
  // image taken out.
  PsdResult<Rgba8> composite_rgba8(std::uint64_t budget = compression::MAX_DECODED_BYTES) const;

 private:
  static PsdResult<std::pair<PsdFile, MergedOutcome>> read_recovering(
      io::Reader& r, marblewick_base::FunctionRef<bool(const PsdFile&)> decode_merged_now,
      marblewick_base::FunctionRef<bool(tagged::Key)> can_recover_layers, std::uint64_t budget);
};

}  // namespace marblewick_psd::file
