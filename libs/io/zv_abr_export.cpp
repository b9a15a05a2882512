#include "libs/io/zv_abr_export.hpp"

#include "libs/base/utf8.hpp"
#include "libs/io/logic.hpp"
#include "libs/paint/procedural/pattern.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace marblewick_io::zv_abr_export {

namespace w = abr_keys::write;
using abr_keys::Descriptor;
using marblewick_paint::tile::GrayTile;

namespace {

std::uint8_t to_byte(std::uint16_t v) { return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535); }

std::vector<std::uint8_t> bytes_of(const GrayTile& t) {
  std::vector<std::uint8_t> out;
  out.reserve(t.samples().size());
  for (const std::uint16_t s : t.samples()) out.push_back(to_byte(s));
  return out;
}

std::string_view style_name(brush::PatternStyle s) {
  static constexpr std::string_view names[] = {"Noise", "Canvas", "Paper", "Dots"};
  return names[static_cast<std::size_t>(s)];
}

bool identity(const brush::Dynamic& d) { return d.curve == marblewick_paint::curve::ResponseCurve{}; }

// The tile a sampled tip or a loaded stored tip draws from; null for a
// round tip; `loaded` false for a stored tip without its tile.
const GrayTile* tip_tile(const brush::TipShape& tip, bool& loaded) {
  loaded = true;
  if (const auto* s = std::get_if<brush::SampledTip>(&tip.value)) return &s->value;
  if (const auto* s = std::get_if<brush::StoredTip>(&tip.value)) {
    if (s->value.full) return s->value.full.get();
    loaded = false;
  }
  return nullptr;
}

}  // namespace

std::string content_id(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t prime = 0x100000001b3ull;
  std::uint64_t h1 = 0xcbf29ce484222325ull ^ ((std::uint64_t{width} << 32) | height);
  std::uint64_t h2 = 0x55c5e55dfb685f30ull ^ ((std::uint64_t{height} << 32) | width);
  for (const std::uint8_t b : bytes) {
    h1 = (h1 ^ b) * prime;
    h2 = (h2 ^ b) * prime;
  }
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", h1 >> 32, (h1 >> 16) & 0xFFFF, h1 & 0xFFFF, h2 >> 48,
                     h2 & 0xFFFFFFFFFFFFull);
}

std::vector<std::string> AbrExport::warnings() const {
  std::vector<std::string> out;
  for (const auto& [label, n] : notes) {
    out.push_back(fmt::format("{} ({} {}) not saved by this ABR export", logic::unmapped_label(label, 0), n,
                              n == 1 ? "brush" : "brushes"));
  }
  return out;
}

std::expected<Descriptor, std::string> Writer::tip(const TipInfo& info) {
  bool loaded = true;
  const GrayTile* tile = tip_tile(info.tip, loaded);
  if (!loaded) return std::unexpected(fmt::format("\"{}\": its brush tip is not loaded", info.name));
  if (!tile) {
    return w::descriptor("computedBrush")
        .with("Dmtr", w::pixels(info.size))
        .with("Hrdn", w::percentage(info.hardness))
        .with("Angl", w::degrees(info.angle))
        .with("Rndn", w::percentage(info.roundness))
        .with("Spcn", w::percentage(info.spacing))
        .with("Intr", w::flag(info.spacing_enabled))
        .with("flipX", w::flag(info.flip_x))
        .with("flipY", w::flag(info.flip_y));
  }
  if (!tile->well_formed()) return std::unexpected(fmt::format("\"{}\": its tip has no pixels", info.name));
  if (tile->width > MAX_TIP_SIDE || tile->height > MAX_TIP_SIDE) {
    return std::unexpected(fmt::format("\"{}\": its tip is {}\u00d7{} px; the file format allows up to {} px",
                                       info.name, tile->width, tile->height, MAX_TIP_SIDE));
  }
  std::vector<std::uint8_t> raw;
  raw.reserve(tile->samples().size() * 2);
  for (const std::uint16_t s : tile->samples()) {
    raw.push_back(static_cast<std::uint8_t>(s & 0xFF));
    raw.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  const std::string id = content_id(tile->width, tile->height, raw);
  if (std::none_of(samples.begin(), samples.end(), [&](const AbrSample& s) { return s.id == id; })) {
    samples.push_back(AbrSample{id, bytes_of(*tile), tile->width, tile->height, 8});
  }
  return w::descriptor("sampledBrush")
      .with("Dmtr", w::pixels(info.size))
      .with("Angl", w::degrees(info.angle))
      .with("Rndn", w::percentage(info.roundness))
      .with("Nm  ", w::text(info.name))
      .with("Spcn", w::percentage(info.spacing))
      .with("Intr", w::flag(info.spacing_enabled))
      .with("flipX", w::flag(info.flip_x))
      .with("flipY", w::flag(info.flip_y))
      .with("sampledData", w::text(id));
}

std::expected<Descriptor, std::string> Writer::pattern(const brush::Pattern& pattern, std::string_view preset) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::string name;
  if (const auto* p = std::get_if<brush::ProceduralPattern>(&pattern.value)) {
    const auto image = marblewick_paint::procedural::pattern(p->style, p->size, p->seed);
    width = image.width;
    height = image.height;
    pixels.reserve(image.samples.size());
    for (const float v : image.samples) {
      pixels.push_back(static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
    }
    name = fmt::format("Zelvo {} {}", style_name(p->style), image.width);
  } else {
    const GrayTile* tile = nullptr;
    if (const auto* t = std::get_if<brush::TilePattern>(&pattern.value)) tile = &t->value;
    if (const auto* s = std::get_if<brush::StoredPattern>(&pattern.value)) {
      if (!s->value.full) return std::unexpected(fmt::format("\"{}\": its texture pattern is not loaded", preset));
      tile = s->value.full.get();
    }
    width = tile->width;
    height = tile->height;
    pixels = bytes_of(*tile);
  }
  if (width == 0 || height == 0 || pixels.size() != std::size_t{width} * height) {
    return std::unexpected(fmt::format("\"{}\": its texture pattern has no pixels", preset));
  }
  std::vector<std::uint8_t> hashed = pixels;
  hashed.insert(hashed.end(), name.begin(), name.end());
  const std::string id = content_id(width, height, hashed);
  auto found = pattern_map_.find(id);
  if (found == pattern_map_.end()) {
    if (name.empty()) name = "Zelvo Texture " + id.substr(0, 8);
    patterns.push_back(PsdPattern{name, id, {std::move(pixels)}, std::nullopt, std::nullopt, 1, width, height, 8});
    found = pattern_map_.emplace(id, std::pair{name, id}).first;
  }
  return w::descriptor("Ptrn").with("Nm  ", w::text(found->second.first)).with("Idnt", w::text(found->second.second));
}

std::expected<Descriptor, std::string> Writer::preset(const brush::BrushPreset& preset) {
  const std::string name(marblewick_base::trim_white_space(preset.name));
  const brush::BrushSettings& b = preset.brush;
  auto main_tip = tip(TipInfo{name, b.tip, b.size, b.hardness, b.angle, b.roundness, b.spacing, b.spacingEnabled,
                              b.flipX, b.flipY});
  if (!main_tip) return std::unexpected(main_tip.error());
  Descriptor out = w::descriptor("brushPreset").with("Nm  ", w::text(name)).with("Brsh", w::object(std::move(*main_tip)));
  w::shape_dynamics(out, b.shapeDynamics);
  w::scattering(out, b.scattering);

  const brush::DualBrush& d = b.dualBrush;
  Descriptor dual = w::descriptor("dualBrush").with("useDualBrush", w::flag(d.enabled));
  if (d.enabled) {
    auto dual_tip =
        tip(TipInfo{name, d.tip, d.size, d.hardness, d.angle, d.roundness, d.spacing, true, false, false});
    if (!dual_tip) return std::unexpected(dual_tip.error());
    brush::Dynamic scatter;
    scatter.jitter = d.scatter;
    dual = std::move(dual)
               .with("Flip", w::flag(d.flip))
               .with("Brsh", w::object(std::move(*dual_tip)))
               .with("BlnM", w::mask_mode(d.mode))
               .with("Spcn", w::percentage(d.spacing))
               .with("Cnt ", w::integer(w::count(d.count)))
               .with("bothAxes", w::flag(d.bothAxes))
               .with("scatterDynamics", w::object(w::dynamic(scatter)));
  }
  out = std::move(out)
            .with("dualBrush", w::object(std::move(dual)))
            .with("brushGroup", w::object(w::descriptor("brushGroup").with("useBrushGroup", w::flag(false))));

  Descriptor reference;
  if (b.texture.enabled) {
    auto p = pattern(b.texture.pattern, name);
    if (!p) return std::unexpected(p.error());
    reference = std::move(*p);
  }
  w::texture(out, b.texture, std::move(reference));
  out = std::move(out).with("protectTexture", w::flag(b.protectTexture));
  w::transfer(out, b.transfer);
  w::color_dynamics(out, b.colorDynamics);
  out = std::move(out)
            .with("Wtdg", w::flag(b.wetEdges))
            .with("Nose", w::flag(b.noise))
            .with("Rpt ", w::flag(b.buildUp));
  w::pose(out, b.pose);
  const bool tool = preset.captures.toolSettings;
  if (tool) out = std::move(out).with("toolOptions", w::object(w::tool_options(b)));

  using marblewick_color::blend::BlendMode;
  if (tool && b.mode != BlendMode::Normal) note("blend_mode");
  const brush::Dynamic* dynamics[] = {&b.shapeDynamics.size,   &b.shapeDynamics.angle,  &b.shapeDynamics.roundness,
                                      &b.scattering.scatter,   &b.scattering.countJitter, &b.texture.depthJitter,
                                      &b.colorDynamics.fgBg,   &b.transfer.opacity,     &b.transfer.flow,
                                      &b.transfer.wetness,     &b.transfer.mix};
  if (std::any_of(std::begin(dynamics), std::end(dynamics), [](const auto* dyn) { return !identity(*dyn); })) {
    note("response_curves");
  }
  if (tool && (!b.mixer.loadAfterStroke || !b.mixer.cleanAfterStroke)) note("mixer_after_stroke");
  if (b.erase) note("erase");
  if (b.aliased) note("pencil");
  if (b.square) note("square");
  if (b.buildUp && std::abs(b.buildUpRate - 20.0f) > 1.1920929e-7f) note("build_up_rate");
  if (preset.captures.color) note("color");
  if (!preset.captures.size) note("capture_size");
  return out;
}

std::expected<AbrExport, std::string> write_abr(std::span<const brush::BrushPreset> presets, bool with_folders,
                                                bool with_group) {
  if (presets.empty()) return std::unexpected(std::string("there are no brushes to save"));
  Writer writer;
  std::vector<Descriptor> descriptors;
  std::vector<std::vector<std::string>> folders;
  for (const auto& preset : presets) {
    auto d = writer.preset(preset);
    if (!d) return std::unexpected(d.error());
    descriptors.push_back(std::move(*d));
    if (!with_folders) continue;
    std::vector<std::string> path;
    auto blank = [](const std::string& s) { return marblewick_base::trim_white_space(s).empty(); };
    if (with_group && !blank(preset.group)) path.push_back(preset.group);
    for (const auto& f : preset.folder) {
      if (!blank(f)) path.push_back(f);
    }
    folders.push_back(std::move(path));
  }
  auto bytes = marblewick_psd::abr::write_v6_folders(2, writer.samples, writer.patterns, descriptors, folders, 1);
  if (!bytes) return std::unexpected(bytes.error().message());
  return AbrExport{std::move(*bytes), presets.size(), writer.samples.size(), writer.patterns.size(), writer.notes()};
}

}  // namespace marblewick_io::zv_abr_export
