#include "libs/io/abr_map.hpp"

#include "libs/base/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fmt/format.h>

namespace marblewick_io::abr_map {

using abr_keys::Descriptor;
using abr_keys::Value;
using marblewick_paint::tile::GrayTile;
using marblewick_psd::patterns::PsdPattern;

namespace {

constexpr std::string_view DOWNSAMPLED_WARNING = "tips larger than {} px were downsampled";

std::string trimmed(std::string_view text) { return std::string(marblewick_base::trim_white_space(text)); }

std::vector<std::uint16_t> quantised(const std::vector<float>& values) {
  std::vector<std::uint16_t> out;
  out.reserve(values.size());
  for (const float v : values) {
    const float q = std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f;
    out.push_back(static_cast<std::uint16_t>(std::clamp(q, 0.0f, 65535.0f)));
  }
  return out;
}

std::string key_text(const marblewick_psd::descriptor::Id& id) {
  return marblewick_base::to_valid_utf8(id.bytes());
}

// The pattern as grey floats, or none when a channel is unusable.
std::optional<std::vector<float>> pattern_grey(const PsdPattern& p) {
  const std::size_t n = std::size_t{p.width} * p.height;
  if (n == 0) return std::nullopt;
  std::vector<float> out(n, 0.0f);
  if (p.mode == 3) {
    const auto r = pattern_tile(p, n, 0);
    const auto g = pattern_tile(p, n, 1);
    const auto b = pattern_tile(p, n, 2);
    if (!r || !g || !b) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) out[i] = 0.299f * (*r)[i] + 0.587f * (*g)[i] + 0.114f * (*b)[i];
  } else if (p.mode == 4) {
    const auto c = pattern_tile(p, n, 0);
    const auto k = pattern_tile(p, n, 3);
    if (!c || !k) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) out[i] = std::clamp((*c)[i] * (*k)[i], 0.0f, 1.0f);
  } else if (p.mode == 2) {
    if (!p.color_table || p.color_table->empty()) return std::nullopt;
    const auto& palette = *p.color_table;
    const std::vector<std::uint8_t> none;
    const auto& plane = p.planes.empty() ? none : p.planes[0];
    auto at = [&](std::size_t i) { return i < palette.size() ? palette[i] : std::uint8_t{0}; };
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t index = i < plane.size() ? plane[i] : 0;
      out[i] = 0.299f * at(index * 3) / 255.0f + 0.587f * at(index * 3 + 1) / 255.0f +
               0.114f * at(index * 3 + 2) / 255.0f;
    }
  } else {
    auto grey = pattern_tile(p, n, 0);
    if (!grey) return std::nullopt;
    out = std::move(*grey);
  }
  return out;
}

}  // namespace

std::optional<std::vector<float>> pattern_tile(const PsdPattern& p, std::size_t count, std::size_t channel) {
  if (channel >= p.planes.size()) return std::nullopt;
  const auto& plane = p.planes[channel];
  const std::size_t bytes = p.depth == 8 ? 1 : p.depth == 16 ? 2 : p.depth == 32 ? 4 : 0;
  if (bytes == 0 || plane.size() / bytes < count) return std::nullopt;
  std::vector<float> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* s = plane.data() + i * bytes;
    if (bytes == 1) {
      out.push_back(s[0] / 255.0f);
    } else if (bytes == 2) {
      out.push_back(static_cast<float>((s[0] << 8) | s[1]) / 65535.0f);
    } else {
      const std::uint32_t bits = (std::uint32_t{s[0]} << 24) | (std::uint32_t{s[1]} << 16) |
                                 (std::uint32_t{s[2]} << 8) | s[3];
      const float v = std::bit_cast<float>(bits);
      out.push_back(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f));
    }
  }
  return out;
}

Fitted fit(std::uint32_t width, std::uint32_t height, std::vector<float> pixels, std::uint32_t limit) {
  if (width <= limit && height <= limit) return {width, height, std::move(pixels)};
  const float g = std::max(static_cast<float>(std::max(width, height)) / static_cast<float>(limit), 1.0f);
  auto scaled = [&](std::uint32_t side) {
    const auto s = static_cast<std::uint64_t>(std::round(static_cast<float>(side) / g));
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(s, 1, limit));
  };
  const std::uint32_t nw = scaled(width);
  const std::uint32_t nh = scaled(height);
  std::vector<float> out(std::size_t{nw} * nh, 0.0f);
  auto span = [](std::uint64_t size, std::uint64_t parts, std::uint64_t i) {
    const std::uint64_t start = size * i / parts;
    const std::uint64_t end = std::min(std::max(size * (i + 1) / parts, start + 1), size);
    return std::pair{start, end};
  };
  for (std::uint32_t y = 0; y < nh; ++y) {
    const auto [y0, y1] = span(height, nh, y);
    for (std::uint32_t x = 0; x < nw; ++x) {
      const auto [x0, x1] = span(width, nw, x);
      double sum = 0.0;
      std::uint64_t n = 0;
      for (std::uint64_t sy = y0; sy < y1; ++sy) {
        for (std::uint64_t sx = x0; sx < x1; ++sx) {
          const std::uint64_t index = sy * width + sx;
          if (index < pixels.size()) {
            sum += pixels[index];
            ++n;
          }
        }
      }
      out[std::size_t{y} * nw + x] = n ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
    }
  }
  return {nw, nh, std::move(out)};
}

Mapper::Tip Mapper::tip(const AbrSample& sample) {
  if (const auto it = tips_.find(&sample); it != tips_.end()) return it->second;
  Fitted fitted = fit(sample.width, sample.height, sample.to_unit(), MAX_TIP_SIDE);
  if (fitted.width != sample.width || fitted.height != sample.height) {
    warnings_.insert(fmt::format(fmt::runtime(DOWNSAMPLED_WARNING), MAX_TIP_SIDE));
  }
  Tip out{std::make_shared<const GrayTile>(fitted.width, fitted.height, quantised(fitted.pixels)),
          static_cast<float>(std::max(sample.width, sample.height))};
  tips_.emplace(&sample, out);
  return out;
}

std::variant<std::monostate, Mapper::Tip, Mapper::MissingTip> Mapper::tip_shape(const Descriptor& tip_descriptor) {
  const bool sampled = tip_descriptor.class_id.matches("sampledBrush") || tip_descriptor.get("sampledData");
  if (!sampled) return std::monostate{};
  const std::string id = abr_keys::text(tip_descriptor, "sampledData").value_or("");
  const AbrSample* found = nullptr;
  for (const auto& s : file_.samples) {
    if (s.id == id) {
      found = &s;
      break;
    }
  }
  if (!found && file_.samples.size() == 1) found = &file_.samples.front();
  if (!found) return MissingTip{};
  return tip(*found);
}

void Mapper::texture_pattern(const Descriptor& reference, brush::BrushSettings& out) {
  const std::string id = abr_keys::text(reference, "Idnt").value_or("");
  const std::string name = abr_keys::text(reference, "Nm  ").value_or("");
  const PsdPattern* found = nullptr;
  for (const auto& p : file_.patterns) {
    if (!id.empty() ? p.id == id : (!name.empty() && p.name == name)) {
      found = &p;
      break;
    }
  }
  std::optional<std::vector<float>> grey;
  if (found) grey = pattern_grey(*found);
  if (!grey) {
    warnings_.insert(fmt::format("texture pattern \"{}\" is not embedded in the file; a procedural paper texture stands in",
                                 name.empty() ? id : name));
    return;
  }
  Fitted fitted = fit(found->width, found->height, std::move(*grey), MAX_PATTERN_SIDE);
  out.texture.pattern.value = brush::TilePattern{GrayTile(fitted.width, fitted.height, quantised(fitted.pixels))};
}

std::variant<brush::BrushSettings, Mapper::MissingTip> Mapper::preset(const Descriptor& descriptor) {
  for (const auto& [key, value] : descriptor.items) {
    std::string text = key_text(key);
    if (std::find(abr_keys::TOP_LEVEL_KEYS.begin(), abr_keys::TOP_LEVEL_KEYS.end(), text) ==
        abr_keys::TOP_LEVEL_KEYS.end()) {
      ignored_.insert(std::move(text));
    }
  }
  brush::BrushSettings out;
  out.spacing = 0.25f;
  if (const Descriptor* tip_descriptor = abr_keys::object(descriptor, "Brsh")) {
    auto shape = tip_shape(*tip_descriptor);
    if (std::holds_alternative<MissingTip>(shape)) return MissingTip{};
    float default_size = 20;
    if (const auto* t = std::get_if<Tip>(&shape)) {
      out.tip.value = brush::SampledTip{*t->tile};
      default_size = t->stored_side;
    }
    abr_keys::read_tip_keys(*tip_descriptor, default_size, out);
  }
  abr_keys::read_shape_dynamics(descriptor, out, warnings_);
  abr_keys::read_scattering(descriptor, out, warnings_);
  if (abr_keys::read_texture(descriptor, out, warnings_)) texture_pattern(*abr_keys::object(descriptor, "Txtr"), out);
  const Descriptor* dual_descriptor = abr_keys::object(descriptor, "dualBrush");
  if (dual_descriptor && abr_keys::boolean(*dual_descriptor, "useDualBrush").value_or(false)) {
    brush::DualBrush dual;
    dual.enabled = true;
    const Descriptor* dual_tip = abr_keys::object(*dual_descriptor, "Brsh");
    if (dual_tip) {
      auto shape = tip_shape(*dual_tip);
      if (std::holds_alternative<MissingTip>(shape)) {
        warnings_.emplace("a dual brush tip is missing from the file; a round tip stands in");
      } else {
        float default_size = 20;
        if (const auto* t = std::get_if<Tip>(&shape)) {
          dual.tip.value = brush::SampledTip{*t->tile};
          default_size = t->stored_side;
        }
        const auto size = abr_keys::number(*dual_tip, "Dmtr");
        dual.size = size ? static_cast<float>(std::clamp(*size, 1.0, 5000.0)) : default_size;
      }
    }
    abr_keys::read_dual_keys(*dual_descriptor, dual_tip, dual, warnings_);
    out.dualBrush = std::move(dual);
  }
  abr_keys::read_color_dynamics(descriptor, out, warnings_);
  abr_keys::read_transfer(descriptor, out, warnings_);
  abr_keys::read_pose(descriptor, out);
  abr_keys::read_switches(descriptor, out);
  if (const Descriptor* tool = abr_keys::object(descriptor, "toolOptions")) {
    abr_keys::read_tool_options(*tool, out, warnings_);
  }
  return out;
}

std::optional<AbrImport> map_file_with(const AbrFile& file, const std::string& group, Progress progress) {
  AbrImport result;
  result.warnings = file.warnings;
  result.version = file.version;
  const std::size_t total =
      std::max<std::size_t>({file.brushes.size(), file.samples.size(), file.descriptors.size(), 1});
  Mapper mapper(file);
  auto report = [&](std::size_t i) {
    const float p = std::min(static_cast<float>(i) / static_cast<float>(total), 1.0f);
    if (std::isfinite(p)) progress.report(p);
  };
  auto make = [&](std::string name, brush::BrushSettings settings, std::vector<std::string> folder = {}) {
    result.presets.push_back(brush::BrushPreset{.name = std::move(name),
                                                .brush = std::move(settings),
                                                .builtin = false,
                                                .group = group,
                                                .folder = std::move(folder),
                                                .captures = {}});
  };
  if (!file.brushes.empty()) {
    for (std::size_t i = 0; i < file.brushes.size(); ++i) {
      if (progress.is_cancelled()) return std::nullopt;
      report(i);
      const auto& legacy = file.brushes[i];
      brush::BrushSettings b;
      b.spacing = legacy.spacing == 0 ? 0.25f : static_cast<float>(legacy.spacing) / 100.0f;
      std::string fallback;
      if (const auto* computed = std::get_if<marblewick_psd::abr::ComputedTip>(&legacy.tip)) {
        b.size = computed->diameter == 0 ? 1.0f : static_cast<float>(computed->diameter);
        b.hardness = std::min(static_cast<float>(computed->hardness) / 100.0f, 1.0f);
        b.angle = static_cast<float>(static_cast<std::int16_t>(computed->angle));
        b.roundness = std::clamp(static_cast<float>(computed->roundness) / 100.0f, 0.01f, 1.0f);
        fallback = fmt::format("{} px Round", computed->diameter);
      } else {
        const auto t = mapper.tip(std::get<AbrSample>(legacy.tip));
        b.tip.value = brush::SampledTip{*t.tile};
        b.size = t.stored_side;
        b.aliased = !legacy.anti_alias;
        fallback = fmt::format("Sampled Brush {}", i + 1);
      }
      std::string name = trimmed(legacy.name);
      make(name.empty() ? fallback : name, std::move(b));
    }
  } else if (!file.descriptors.empty()) {
    for (std::size_t i = 0; i < file.descriptors.size(); ++i) {
      if (progress.is_cancelled()) return std::nullopt;
      report(i);
      const Descriptor& d = file.descriptors[i];
      std::string name = trimmed(abr_keys::text(d, "Nm  ").value_or(""));
      if (name.empty()) name = fmt::format("Brush {}", i + 1);
      auto settings = mapper.preset(d);
      if (std::holds_alternative<Mapper::MissingTip>(settings)) {
        mapper.warnings().insert(fmt::format("\"{}\": its sampled tip is missing from the file; skipped", name));
        continue;
      }
      make(std::move(name), std::get<brush::BrushSettings>(std::move(settings)),
           i < file.folders.size() ? file.folders[i] : std::vector<std::string>{});
    }
  } else {
    for (std::size_t i = 0; i < file.samples.size(); ++i) {
      if (progress.is_cancelled()) return std::nullopt;
      report(i);
      const auto t = mapper.tip(file.samples[i]);
      brush::BrushSettings b;
      b.tip.value = brush::SampledTip{*t.tile};
      b.size = t.stored_side;
      b.hardness = 1;
      b.spacing = 0.25f;
      make(fmt::format("Sampled Brush {}", i + 1), std::move(b));
    }
  }
  for (const auto& w : mapper.warnings()) result.warnings.push_back(w);
  if (!mapper.ignored().empty()) {
    std::string keys;
    for (const auto& k : mapper.ignored()) {
      if (!keys.empty()) keys += ", ";
      keys += k;
    }
    result.warnings.push_back("settings without a Zelvo Vurer equivalent were ignored: " + keys);
  }
  progress.report(1.0f);
  return result;
}

std::expected<AbrImport, std::string> read_abr_with(std::span<const std::uint8_t> bytes, const std::string& group,
                                                    Progress progress) {
  auto file = marblewick_psd::abr::parse(bytes);
  if (!file) return std::unexpected("not a readable brush file (.abr): " + file.error().message());
  progress.report(0.1f);
  auto scaled = [&](float p) {
    if (std::isfinite(p)) progress.report(std::clamp(0.1f + 0.9f * p, 0.0f, 1.0f));
  };
  auto mapped = map_file_with(*file, group, Progress{progress.is_cancelled, scaled});
  if (!mapped) return std::unexpected(std::string("cancelled"));
  return std::move(*mapped);
}

}  // namespace marblewick_io::abr_map
