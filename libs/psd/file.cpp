#include "libs/psd/file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"
#include "libs/base/utf16.hpp"
#include "libs/base/utf8.hpp"
#include "libs/psd/pixels.hpp"

namespace marblewick_psd::file {

using error::Limit;
using header::ColorMode;
using marblewick_base::saturating_add;

namespace {

constexpr tagged::Key kLr16 = {'L', 'r', '1', '6'};
constexpr tagged::Key kLr32 = {'L', 'r', '3', '2'};
constexpr std::array<tagged::Key, 3> kLayerBlockKeys = {
    tagged::Key{'L', 'a', 'y', 'r'}, kLr16, kLr32};
constexpr std::array<tagged::Key, 3> kMergedAlphaKeys = {
    tagged::Key{'M', 't', '1', '6'}, tagged::Key{'M', 't', '3', '2'},
    tagged::Key{'M', 't', 'r', 'n'}};
constexpr std::uint16_t kAlphaNamesUnicode = 1045;
constexpr std::uint16_t kAlphaNames = 1006;

template <class T>
std::unexpected<PsdError> fail(const PsdResult<T>& r) {
  return std::unexpected(r.error());
}

// The colour channels of a mode, or nothing for Multichannel and unknown
// modes.
std::optional<std::uint16_t> color_channels(ColorMode mode) {
  switch (mode.kind) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Indexed:
    case ColorMode::Duotone: return 1;
    case ColorMode::Rgb:
    case ColorMode::Lab: return 3;
    case ColorMode::Cmyk: return 4;
    default: return std::nullopt;
  }
}

compression::PlaneLayout merged_layout(const header::Header& h) {
  return {h.channels, h.width, h.height, h.depth, h.large};
}

// A length field written earlier as zeros, filled in big-endian.
void backfill(io::Bytes& out, std::size_t at, bool long_length, std::uint64_t v) {
  const int n = long_length ? 8 : 4;
  for (int i = 0; i < n; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
}

// Back-fills the length of what follows the field at `at`; a 4-byte field
// refuses what does not fit.
PsdResult<void> close_length(io::Bytes& out, std::size_t at, bool long_length) {
  const std::uint64_t n = out.size() - at - (long_length ? 8 : 4);
  if (!long_length && n > 0xFFFF'FFFFu)
    return std::unexpected(PsdError::limit(Limit::SectionTooLarge));
  backfill(out, at, long_length, n);
  return {};
}

// The alpha channel names of resource 1045 (counted UTF-16 strings) or
// 1006 (Pascal strings without padding), read while whole names fit.
std::optional<std::vector<std::string>> alpha_names(
    const std::vector<resources::ImageResource>& list) {
  const auto find = [&list](std::uint16_t id) {
    return std::find_if(list.begin(), list.end(),
                        [id](const resources::ImageResource& r) { return r.id == id; });
  };
  std::vector<std::string> names;
  if (const auto it = find(kAlphaNamesUnicode); it != list.end()) {
    io::Reader r(it->data);
    while (auto units = io::read_unicode_units(r)) {
      while (!units->empty() && units->back() == 0) units->pop_back();
      names.push_back(marblewick_base::utf16_to_utf8_lossy(*units));
    }
    return names;
  }
  if (const auto it = find(kAlphaNames); it != list.end()) {
    io::Reader r(it->data);
    while (auto n = r.u8()) {
      auto text = r.bytes_u64(*n);
      if (!text) break;
      names.push_back(marblewick_base::to_valid_utf8(*text));
    }
    return names;
  }
  return std::nullopt;
}

// A 16- or 32-bit sample scaled to 0..1.
float unit_sample(std::span<const std::uint8_t> plane, std::size_t i, std::uint16_t depth) {
  if (depth == 16) return static_cast<float>((plane[2 * i] << 8) | plane[2 * i + 1]) / 65535.0f;
  const std::uint32_t bits = (std::uint32_t{plane[4 * i]} << 24) |
                             (std::uint32_t{plane[4 * i + 1]} << 16) |
                             (std::uint32_t{plane[4 * i + 2]} << 8) | plane[4 * i + 3];
  return std::bit_cast<float>(bits);
}

// A colour plane of a transparent 16- or 32-bit RGB image to 8 bits with
// the white matte taken out: (c + a - 1) / a where a > 0.
std::vector<std::uint8_t> unmatte_wide(std::span<const std::uint8_t> color,
                                       std::span<const std::uint8_t> alpha, std::uint16_t depth,
                                       std::uint64_t samples) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(samples));
  for (std::size_t i = 0; i < out.size(); ++i) {
    float c = unit_sample(color, i, depth);
    const float a = unit_sample(alpha, i, depth);
    if (a > 0.0f) c = (c + a - 1.0f) / a;
    if (!(c >= 0.0f)) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    out[i] = marblewick_base::saturating_round<std::uint8_t>(c * 255.0f);
  }
  return out;
}

}  // namespace

bool can_recover_layers(tagged::Key key) noexcept {
  return std::find(kLayerBlockKeys.begin(), kLayerBlockKeys.end(), key) != kLayerBlockKeys.end();
}

PsdResult<std::pair<PsdFile, MergedOutcome>> PsdFile::read_recovering(
    io::Reader& r, marblewick_base::FunctionRef<bool(const PsdFile&)> decode_merged_now,
    marblewick_base::FunctionRef<bool(tagged::Key)> can_recover_layers, std::uint64_t budget) {
  PsdFile f;
  auto head = header::Header::read(r);
  if (!head) return fail(head);
  f.header = *head;
  const bool psb = f.header.large;

  auto mode_len = r.u32();
  if (!mode_len) return fail(mode_len);
  auto mode_data = r.bytes_u64(*mode_len);
  if (!mode_data) return fail(mode_data);
  f.color_mode_data.assign(mode_data->begin(), mode_data->end());

  auto res = resources::read_section(r);
  if (!res) return fail(res);
  f.resources = std::move(*res);

  // The section is read through its own reader, so nothing in it can move
  // the merged image.
  auto section_len = r.len_field(psb);
  if (!section_len) return fail(section_len);
  auto section = r.sub(*section_len);
  if (!section) return fail(section);
  if (*section_len > 0) {
    auto info_len = section->len_field(psb);
    if (!info_len) return fail(info_len);
    if (*info_len > 0) {
      auto body = section->bytes_u64(*info_len);
      if (!body) return fail(body);
      auto info = layer::LayerInfo::read_body(*body, psb);
      if (!info) return fail(info);
      f.layer_info = std::move(*info);
    }
    if (section->remaining() < 4) {
      const auto rest = section->rest();
      f.section_tail.assign(rest.begin(), rest.end());
    } else {
      auto mask_len = section->u32();
      auto mask = section->bytes_u64(*mask_len);
      if (!mask) return fail(mask);
      f.global_mask_info = io::Bytes(mask->begin(), mask->end());

      // 16- and 32-bit files keep their layers in "Lr16" and "Lr32"; other
      // files only fall back on a layer block when the section had none.
      const std::optional<tagged::Key> wanted =
          f.header.depth == 16 ? std::optional(kLr16)
          : f.header.depth == 32 ? std::optional(kLr32)
                                 : std::nullopt;
      bool layers_loaded = !wanted && f.layer_info && !f.layer_info->records.empty();
      auto step = [&](const tagged::TaggedBlock& b, std::size_t index) {
        const bool want = wanted ? b.key == *wanted : can_recover_layers(b.key);
        if (layers_loaded || !want) return tagged::BlockStep::Keep;
        layers_loaded = true;
        auto info = layer::LayerInfo::read_body(b.data, psb);
        if (!info) {
          if (wanted) f.layer_info.reset();
          return tagged::BlockStep::Keep;
        }
        f.layer_info = std::move(*info);
        f.layer_block = LayerBlock{b.key, b.signature, index, b.padding};
        return tagged::BlockStep::Take;
      };
      auto blocks = tagged::read_blocks_with(*section, psb, 4, step);
      if (!blocks) return fail(blocks);
      f.global_blocks = std::move(blocks->blocks);
      f.section_tail = std::move(blocks->trailing);
    }
  }

  const io::Reader at_merged = r;
  MergedOutcome outcome;
  PsdError read_error = PsdError::invalid("");
  bool read_failed = false;
  if (decode_merged_now(f)) {
    auto decoded = f.read_merged_decoded(r, budget);
    if (decoded) {
      outcome = std::move(*decoded);
    } else {
      read_failed = true;
      read_error = decoded.error();
    }
  } else {
    auto data = image_data::ImageData::read(r, f.header);
    if (data) {
      f.merged = std::move(*data);
    } else {
      read_failed = true;
      read_error = data.error();
    }
  }
  if (read_failed) {
    // A damaged merged image is kept as bytes when the layers can stand
    // for it.
    const auto kind = f.header.mode.kind;
    const bool layered = f.layer_info && !f.layer_info->records.empty();
    const bool recoverable = read_error.kind() != PsdError::LimitExceeded &&
                             (kind == ColorMode::Grayscale || kind == ColorMode::Rgb ||
                              kind == ColorMode::Cmyk || kind == ColorMode::Lab) &&
                             f.header.depth != 1 && layered;
    if (!recoverable) return std::unexpected(read_error);
    io::Reader m = at_merged;
    auto code = m.u16();
    if (!code) return fail(code);
    const auto rest = m.rest();
    if (!marblewick_base::fits_in_memory(rest.size()))
      return std::unexpected(PsdError::limit(Limit::RetainMergedMemory));
    f.merged.compression = compression::Compression::from_code(*code);
    try {
      f.merged.data.assign(rest.begin(), rest.end());
    } catch (const std::bad_alloc&) {
      return std::unexpected(PsdError::limit(Limit::RetainMergedMemory));
    }
    (void)m.skip(rest.size());
    r = m;
    outcome = MergedOutcome{MergedOutcome::Failed, {}, read_error};
  }
  return std::pair{std::move(f), std::move(outcome)};
}

PsdResult<MergedOutcome> PsdFile::read_merged_decoded(io::Reader& r, std::uint64_t budget) {
  io::Reader probe = r;
  auto code = probe.u16();
  if (!code) return fail(code);
  const auto method = compression::Compression::from_code(*code);
  const compression::PlaneLayout layout = merged_layout(header);
  const auto keep = [&](std::span<const std::uint8_t> stored, auto&& decoded) {
    merged = image_data::ImageData{method, io::Bytes(stored.begin(), stored.end())};
    if (decoded) return MergedOutcome{MergedOutcome::Decoded, std::move(*decoded), std::nullopt};
    return MergedOutcome{MergedOutcome::Failed, {}, decoded.error()};
  };
  if (method.kind == compression::Compression::Zip ||
      method.kind == compression::Compression::ZipPrediction) {
    auto len = layout.decoded_len(std::numeric_limits<std::uint64_t>::max());
    if (!len) return fail(len);
    if (*len <= budget) {
      const auto stored = *probe.bytes_u64(probe.remaining());
      auto decoded = compression::decode_planes(method, stored, layout, budget);
      if (!decoded) {
        if (auto valid = compression::validate_planes(method, stored, layout); !valid)
          return fail(valid);
      }
      r = probe;
      return keep(stored, decoded);
    }
  }
  auto data = image_data::ImageData::read(r, header);
  if (!data) return fail(data);
  auto decoded = compression::decode_planes(method, data->data, layout, budget);
  merged = std::move(*data);
  if (decoded) return MergedOutcome{MergedOutcome::Decoded, std::move(*decoded), std::nullopt};
  return MergedOutcome{MergedOutcome::Failed, {}, decoded.error()};
}

bool PsdFile::merged_has_alpha() const {
  const auto color = color_channels(header.mode);
  if (!color || header.channels <= *color) return false;
  for (const tagged::TaggedBlock& b : global_blocks) {
    if (std::find(kMergedAlphaKeys.begin(), kMergedAlphaKeys.end(), b.key) !=
        kMergedAlphaKeys.end())
      return true;
  }
  if (!layer_info || layer_info->merged_transparency) return true;
  if (!layer_block) return false;
  const auto names = alpha_names(resources);
  if (!names || names->empty()) return false;
  return names->size() == std::size_t{header.channels} - *color && names->front() == "Transparency";
}

std::optional<UnreadableLayerBlock> PsdFile::unreadable_layer_block() const {
  if (layer_info) return std::nullopt;
  for (std::size_t i = 0; i < global_blocks.size(); ++i) {
    const tagged::TaggedBlock& b = global_blocks[i];
    if (!can_recover_layers(b.key)) continue;
    auto info = layer::LayerInfo::read_body(b.data, header.large);
    if (info) return std::nullopt;
    return UnreadableLayerBlock{i, info.error()};
  }
  return std::nullopt;
}

std::vector<tree::LayerNode> PsdFile::layer_tree_max_depth(std::size_t max_depth) const {
  if (!layer_info) return {};
  return tree::layer_tree_max_depth(layer_info->records, max_depth);
}

PsdResult<io::Bytes> PsdFile::to_bytes() const {
  const bool psb = header.large;
  // One reservation for the large parts, admitted first: on Linux a
  // reservation that succeeds proves nothing.
  std::uint64_t reserve = merged.data.size();
  if (layer_info) {
    for (const layer::LayerRecord& rec : layer_info->records) {
      for (const layer::ChannelData& ch : rec.channels) {
        if (ch.compression) reserve = saturating_add(reserve, saturating_add(ch.data.size(), 2));
      }
    }
  }
  io::Bytes out;
  if (!marblewick_base::fits_in_memory(reserve))
    return std::unexpected(PsdError::limit(Limit::SerializeMemory));
  try {
    out.reserve(static_cast<std::size_t>(reserve));
  } catch (const std::exception&) {
    return std::unexpected(PsdError::limit(Limit::SerializeMemory));
  }

  header.write(out);
  if (color_mode_data.size() > 0xFFFF'FFFFu)
    return std::unexpected(PsdError::limit(Limit::SectionTooLarge));
  io::put_u32(out, static_cast<std::uint32_t>(color_mode_data.size()));
  io::put_bytes(out, color_mode_data);

  const std::size_t resources_at = out.size();
  io::put_u32(out, 0);
  for (const resources::ImageResource& res : resources) {
    if (auto ok = res.write(out); !ok) return fail(ok);
  }
  if (auto ok = close_length(out, resources_at, false); !ok) return fail(ok);

  if (!layer_info && !global_mask_info && global_blocks.empty() && section_tail.empty()) {
    io::put_len_field(out, psb, 0);
  } else {
    const std::size_t section_at = out.size();
    io::put_len_field(out, psb, 0);
    const std::size_t info_at = out.size();
    io::put_len_field(out, psb, 0);
    const bool in_block = layer_info && layer_block;
    if (layer_info && !layer_block) {
      if (auto ok = layer_info->write_body(out, psb); !ok) return fail(ok);
    }
    if (auto ok = close_length(out, info_at, psb); !ok) return fail(ok);

    if (global_mask_info) {
      if (global_mask_info->size() > 0xFFFF'FFFFu)
        return std::unexpected(PsdError::limit(Limit::SectionTooLarge));
      io::put_u32(out, static_cast<std::uint32_t>(global_mask_info->size()));
      io::put_bytes(out, *global_mask_info);
    } else if (in_block || !global_blocks.empty()) {
      io::put_u32(out, 0);
    }

    if (!in_block) {
      if (auto ok = tagged::write_blocks(out, global_blocks, psb); !ok) return fail(ok);
    } else {
      const std::size_t k = std::min(layer_block->index, global_blocks.size());
      const std::span<const tagged::TaggedBlock> all = global_blocks;
      if (auto ok = tagged::write_blocks(out, all.first(k), psb); !ok) return fail(ok);
      io::put_bytes(out, layer_block->signature);
      io::put_bytes(out, layer_block->key);
      const bool long_length = tagged::uses_long_length(psb, layer_block->key);
      const std::size_t block_at = out.size();
      io::put_len_field(out, long_length, 0);
      if (auto ok = layer_info->write_body(out, psb); !ok) return fail(ok);
      const std::uint64_t body = out.size() - block_at - (long_length ? 8 : 4);
      if (auto ok = close_length(out, block_at, long_length); !ok) return fail(ok);
      if (layer_block->padding) {
        io::put_bytes(out, *layer_block->padding);
      } else {
        out.insert(out.end(), io::padding_for(body, 4), 0);
      }
      if (auto ok = tagged::write_blocks(out, all.subspan(k), psb); !ok) return fail(ok);
    }
    io::put_bytes(out, section_tail);
    if (auto ok = close_length(out, section_at, psb); !ok) return fail(ok);
  }

  io::put_u16(out, merged.compression.code);
  io::put_bytes(out, merged.data);
  return out;
}

PsdResult<Rgba8> PsdFile::composite_rgba8(std::uint64_t budget) const {
  if (auto ok = header.validate(); !ok) return fail(ok);
  const std::uint64_t width = header.width;
  const std::uint64_t height = header.height;
  const auto pixels = marblewick_base::checked_mul(width, height);
  const auto out_len = pixels ? marblewick_base::checked_mul(*pixels, std::uint64_t{4}) : std::nullopt;
  if (!out_len || *out_len > budget) return std::unexpected(PsdError::limit(Limit::RgbaOutputBytes));
  const auto kind = header.mode.kind;
  if (kind == ColorMode::Lab || kind == ColorMode::Multichannel || kind == ColorMode::Unknown) {
    return std::unexpected(
        PsdError::unsupported(fmt::format("rgba8 for color mode {}", header.mode.debug_text())));
  }
  const std::uint16_t colors = *color_channels(header.mode);
  if (header.channels < colors)
    return std::unexpected(PsdError::invalid("fewer channels than the color mode requires"));

  const compression::PlaneLayout layout = merged_layout(header);
  auto decoded = compression::decode_planes(merged.compression, merged.data, layout, budget);
  if (!decoded) return fail(decoded);
  const auto plane_len = marblewick_base::checked_mul(layout.row_len(), height);
  if (!plane_len || layout.row_len() == std::numeric_limits<std::uint64_t>::max())
    return std::unexpected(PsdError::limit(Limit::PlaneSizeOverflow));
  const std::span<const std::uint8_t> all = *decoded;
  // Plane i of the decoded planes, when the data reaches its end.
  const auto plane = [&](std::uint64_t i) -> std::optional<std::span<const std::uint8_t>> {
    const auto end = marblewick_base::checked_mul(i + 1, *plane_len);
    if (!end || *end > all.size()) return std::nullopt;
    return all.subspan(static_cast<std::size_t>(i * *plane_len),
                       static_cast<std::size_t>(*plane_len));
  };

  const bool has_alpha = merged_has_alpha();
  std::optional<std::span<const std::uint8_t>> alpha_plane;
  if (has_alpha) {
    alpha_plane = plane(colors);
    if (!alpha_plane) return std::unexpected(PsdError::invalid("alpha channel size mismatch"));
  }
  const std::uint16_t depth = header.depth;
  std::vector<std::vector<std::uint8_t>> converted;
  std::vector<std::span<const std::uint8_t>> colour_planes;
  for (std::uint16_t c = 0; c < colors; ++c) {
    const auto p = plane(c);
    if (!p) return std::unexpected(PsdError::invalid("channel size mismatch"));
    if (kind == ColorMode::Rgb && alpha_plane && depth != 8) {
      if (depth != 16 && depth != 32) {
        return std::unexpected(
            PsdError::unsupported(fmt::format("RGB composite depth {}", depth)));
      }
      converted.push_back(unmatte_wide(*p, *alpha_plane, depth, *pixels));
      continue;
    }
    if (depth == 8) {
      colour_planes.push_back(*p);
      continue;
    }
    auto u8 = pixels::plane_to_u8(*p, depth, width, height);
    if (!u8) return fail(u8);
    converted.push_back(std::move(*u8));
  }
  // Converted planes replace the unconverted ones in channel order.
  if (!converted.empty()) {
    colour_planes.clear();
    for (const auto& p : converted) colour_planes.push_back(p);
  }
  std::vector<std::uint8_t> alpha8;
  std::optional<std::span<const std::uint8_t>> alpha;
  if (alpha_plane) {
    if (depth == 8) {
      alpha = *alpha_plane;
    } else {
      auto u8 = pixels::plane_to_u8(*alpha_plane, depth, width, height);
      if (!u8) return fail(u8);
      alpha8 = std::move(*u8);
      alpha = std::span<const std::uint8_t>(alpha8);
    }
  }
  auto rgba = pixels::interleave(header.mode, colour_planes, alpha, color_mode_data, *pixels);
  if (!rgba) return fail(rgba);
  if (kind == ColorMode::Rgb && depth == 8 && alpha) {
    static const std::vector<std::uint8_t> table = pixels::unmatte_u8_table();
    for (std::size_t i = 0; i + 3 < rgba->size(); i += 4) {
      const std::size_t row = std::size_t{(*rgba)[i + 3]} * 256;
      for (std::size_t c = 0; c < 3; ++c) (*rgba)[i + c] = table[row + (*rgba)[i + c]];
    }
  }
  return Rgba8{std::move(*rgba), header.width, header.height};
}

}  // namespace marblewick_psd::file
