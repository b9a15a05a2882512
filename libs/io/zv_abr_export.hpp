#pragma once
// Brush presets out as a version 6 brush file (.abr): one preset
// descriptor per preset, each tip and texture stored once under a
// content-derived id, and a count of the settings the format cannot carry.

#include "libs/io/abr_keys.hpp"
#include "libs/paint/brush/preset.hpp"
#include "libs/psd/abr.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace marblewick_io::zv_abr_export {

namespace brush = marblewick_paint::brush;
using marblewick_psd::abr::AbrSample;
using marblewick_psd::patterns::PsdPattern;

inline constexpr std::uint32_t MAX_TIP_SIDE = 8192;

struct AbrExport {
  std::vector<std::uint8_t> bytes;
  std::size_t presets = 0;
  std::size_t samples = 0;
  std::size_t patterns = 0;
  // Unsaved-setting label to the number of presets carrying it.
  std::map<std::string, std::size_t> notes;

  // "{} ({} {}) not saved by this ABR export", one per label in label order.
  std::vector<std::string> warnings() const;
};

// Fails with the first failing preset's message, or the writer's.
std::expected<AbrExport, std::string> write_abr(std::span<const brush::BrushPreset> presets, bool with_folders,
                                                bool with_group);

// Two FNV-1a hashes seeded with the sides, as 8-4-4-4-12 hex digits.
std::string content_id(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bytes);

struct TipInfo {
  std::string_view name;
  const brush::TipShape& tip;
  float size, hardness, angle, roundness, spacing;
  bool spacing_enabled, flip_x, flip_y;
};

class Writer {
 public:
  std::expected<abr_keys::Descriptor, std::string> preset(const brush::BrushPreset& preset);
  std::expected<abr_keys::Descriptor, std::string> tip(const TipInfo& info);
  void note(const std::string& label) { ++notes_[label]; }

  std::vector<AbrSample> samples;
  std::vector<PsdPattern> patterns;
  const std::map<std::string, std::size_t>& notes() const { return notes_; }

 private:
  std::expected<abr_keys::Descriptor, std::string> pattern(const brush::Pattern& pattern, std::string_view preset);

  std::unordered_map<std::string, std::pair<std::string, std::string>> pattern_map_;
  std::map<std::string, std::size_t> notes_;
};

}  // namespace marblewick_io::zv_abr_export
