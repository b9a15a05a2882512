#pragma once
// Brush files (.abr) into brush presets: legacy brushes, version 6 preset
// descriptors with their tips, patterns and folders, or bare samples.
// Whatever cannot be carried over becomes a warning, never a failure.

#include "libs/base/function_ref.hpp"
#include "libs/io/abr_keys.hpp"
#include "libs/paint/brush/preset.hpp"
#include "libs/psd/abr.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace marblewick_io::abr_map {

using marblewick_psd::abr::AbrFile;
using marblewick_psd::abr::AbrSample;
namespace brush = marblewick_paint::brush;

inline constexpr std::uint32_t MAX_TIP_SIDE = 2500;
inline constexpr std::uint32_t MAX_PATTERN_SIDE = 1024;

struct AbrImport {
  std::vector<brush::BrushPreset> presets;
  std::vector<std::string> warnings;
  std::uint16_t version = 0;
};

// Called from the worker thread that maps the file.
struct Progress {
  marblewick_base::FunctionRef<bool()> is_cancelled;
  marblewick_base::FunctionRef<void(float)> report;
};

// "not a readable brush file (.abr): {}" or "cancelled" on failure.
std::expected<AbrImport, std::string> read_abr_with(std::span<const std::uint8_t> bytes, const std::string& group,
                                                    Progress progress);

// None when cancelled (nothing partial).
std::optional<AbrImport> map_file_with(const AbrFile& file, const std::string& group, Progress progress);

struct Fitted {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> pixels;
};

// Box-filters an image whose larger side exceeds `limit` down to it.
Fitted fit(std::uint32_t width, std::uint32_t height, std::vector<float> pixels, std::uint32_t limit);

// The first `count` samples of plane `channel` as floats, or none.
std::optional<std::vector<float>> pattern_tile(const marblewick_psd::patterns::PsdPattern& pattern,
                                               std::size_t count, std::size_t channel);

// Per-file state: converted tips shared among the file's presets, and the
// warnings and ignored keys met.
class Mapper {
 public:
  struct MissingTip {};
  struct Tip {
    std::shared_ptr<const marblewick_paint::tile::GrayTile> tile;
    float stored_side = 0;  // the larger side as stored in the file
  };

  explicit Mapper(const AbrFile& file) : file_(file) {}

  std::variant<brush::BrushSettings, MissingTip> preset(const abr_keys::Descriptor& descriptor);
  // Round (none), sampled, or missing.
  std::variant<std::monostate, Tip, MissingTip> tip_shape(const abr_keys::Descriptor& tip);
  Tip tip(const AbrSample& sample);

  abr_keys::WarningSet& warnings() { return warnings_; }
  const std::set<std::string>& ignored() const { return ignored_; }

 private:
  void texture_pattern(const abr_keys::Descriptor& reference, brush::BrushSettings& out);

  const AbrFile& file_;
  std::map<const AbrSample*, Tip> tips_;
  abr_keys::WarningSet warnings_;
  std::set<std::string> ignored_;
};

}  // namespace marblewick_io::abr_map
