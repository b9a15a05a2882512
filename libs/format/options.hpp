#pragma once
// What the caller of a native save or load chooses: the optional preview
// images of a save, and the limits every load runs under.

#include <cstdint>
#include <optional>
#include <vector>

namespace marblewick_format {

// A preview to store beside the document: 8-bit RGBA, four bytes per pixel
// (red, green, blue, alpha), rows from the top, width x height x 4 bytes.
struct PreviewImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const PreviewImage&) const = default;
};

// The options of every native save. The default carries neither image
// (autosaves, smart-object contents); the export path passes a thumbnail of
// at most 256 and a composite of at most 1024 pixels on the longer side.
struct SaveOptions {
  std::optional<PreviewImage> thumbnail;
  std::optional<PreviewImage> composite;
};

// The bounds of one load of a native document; every caller passes the
// defaults.
struct LoadLimits {
  // The manifest.json entry.
  std::uint64_t max_manifest_bytes = 268435456;
  // One blob, stored and decompressed.
  std::uint64_t max_entry_bytes = 1073741824;
  // Decompressed blob bytes plus declared tile bytes over the whole load.
  std::uint64_t max_expanded_bytes = 17179869184ull;
  // Canvas width times height.
  std::uint64_t max_pixels = 90000000000ull;
  // Canvas width and canvas height.
  std::uint32_t max_side = 300000;
  // Keep the document and layer ids stored in the file (the loader still
  // draws fresh ones when they are too far above the id counter).
  bool keep_ids = true;
};

}  // namespace marblewick_format
