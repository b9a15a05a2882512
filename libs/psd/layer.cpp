#include "libs/psd/layer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "libs/psd/descriptor.hpp"

namespace marblewick_psd::layer {

using error::Limit;
using error::PsdError;

namespace {

constexpr std::uint64_t kMinRecordBytes = 34;  // the smallest possible layer record
constexpr std::uint64_t kRealMaskBytes = 18;
constexpr tagged::Key kSig8BIM = {'8', 'B', 'I', 'M'};

// The bytes of parameter values a parameter flags byte announces.
constexpr std::uint64_t parameter_len(std::uint8_t flags) noexcept {
  return (flags & 1 ? 1 : 0) + (flags & 2 ? 8 : 0) + (flags & 4 ? 1 : 0) + (flags & 8 ? 8 : 0);
}

PsdResult<void> fits_u32(std::uint64_t n) {
  if (n > 0xFFFF'FFFFu) return std::unexpected(PsdError::limit(Limit::SectionTooLarge));
  return {};
}

// After the caller has checked that 18 bytes remain.
RealMask read_real(io::Reader& r) {
  RealMask real;
  real.flags = *r.u8();
  real.background = *r.u8();
  real.rect = *Rect::read(r);
  return real;
}

std::optional<MaskParameters> read_parameters(io::Reader& r) {
  auto flags = r.u8();
  if (!flags) return std::nullopt;
  MaskParameters p;
  p.flags = *flags;
  if (p.flags & 1) {
    auto v = r.u8();
    if (!v) return std::nullopt;
    p.user_density = *v;
  }
  if (p.flags & 2) {
    auto v = r.f64();
    if (!v) return std::nullopt;
    p.user_feather = *v;
  }
  if (p.flags & 4) {
    auto v = r.u8();
    if (!v) return std::nullopt;
    p.vector_density = *v;
  }
  if (p.flags & 8) {
    auto v = r.f64();
    if (!v) return std::nullopt;
    p.vector_feather = *v;
  }
  return p;
}

void write_real(io::Bytes& out, const RealMask& real) {
  io::put_u8(out, real.flags);
  io::put_u8(out, real.background);
  real.rect.write(out);
}

void write_parameters(io::Bytes& out, const MaskParameters& p) {
  io::put_u8(out, p.flags);
  if (p.user_density) io::put_u8(out, *p.user_density);
  if (p.user_feather) io::put_f64(out, *p.user_feather);
  if (p.vector_density) io::put_u8(out, *p.vector_density);
  if (p.vector_feather) io::put_f64(out, *p.vector_feather);
}

std::uint64_t parameters_len(const MaskParameters& p) {
  return 1 + (p.user_density ? 1 : 0) + (p.user_feather ? 8 : 0) + (p.vector_density ? 1 : 0) +
         (p.vector_feather ? 8 : 0);
}

std::uint64_t mask_len(const MaskData& mask) {
  if (const auto* raw = std::get_if<RawMask>(&mask)) return raw->bytes.size();
  const auto* m = std::get_if<LayerMask>(&mask);
  if (!m) return 0;
  return 18 + (m->real ? kRealMaskBytes : 0) + (m->parameters ? parameters_len(*m->parameters) : 0) +
         m->trailing.size();
}

PsdResult<LayerRecord> read_record(io::Reader& r, bool psb,
                                   std::vector<std::uint64_t>& channel_lengths) {
  LayerRecord rec;
  auto rect = Rect::read(r);
  if (!rect) return std::unexpected(rect.error());
  rec.rect = *rect;
  auto count = r.u16();
  if (!count) return std::unexpected(count.error());
  if (*count > LayerInfo::MAX_CHANNELS_READ)
    return std::unexpected(PsdError::limit(Limit::TooManyChannelsInLayer));
  rec.channels.reserve(*count);
  for (std::uint16_t c = 0; c < *count; ++c) {
    auto id = r.i16();
    if (!id) return std::unexpected(id.error());
    auto len = r.len_field(psb);
    if (!len) return std::unexpected(len.error());
    rec.channels.push_back(ChannelData{*id, std::nullopt, {}});
    channel_lengths.push_back(*len);
  }
  auto sig = r.array();
  if (!sig) return std::unexpected(sig.error());
  if (*sig != kSig8BIM)
    return std::unexpected(PsdError::invalid_signature(*sig, "8BIM (layer blend mode)"));
  auto key = r.array();
  if (!key) return std::unexpected(key.error());
  rec.blend = tagged::BlendKey::from_bytes(*key);
  for (std::uint8_t* field : {&rec.opacity, &rec.clipping, &rec.flags, &rec.filler}) {
    auto v = r.u8();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  auto extra_len = r.u32();
  if (!extra_len) return std::unexpected(extra_len.error());
  auto extra = r.sub(*extra_len);
  if (!extra) return std::unexpected(extra.error());

  auto mask_n = extra->u32();
  if (!mask_n) return std::unexpected(mask_n.error());
  auto mask_bytes = extra->bytes_u64(*mask_n);
  if (!mask_bytes) return std::unexpected(mask_bytes.error());
  if (*mask_n > 0) {
    if (auto parsed = LayerMask::parse(*mask_bytes)) {
      rec.mask = std::move(*parsed);
    } else {
      rec.mask = RawMask{io::Bytes(mask_bytes->begin(), mask_bytes->end())};
    }
  }
  auto ranges_n = extra->u32();
  if (!ranges_n) return std::unexpected(ranges_n.error());
  auto ranges = extra->bytes_u64(*ranges_n);
  if (!ranges) return std::unexpected(ranges.error());
  rec.blending_ranges.assign(ranges->begin(), ranges->end());
  auto name = io::read_pascal(*extra, 4);
  if (!name) return std::unexpected(name.error());
  rec.pascal_name = std::move(*name);
  auto blocks = tagged::read_blocks(*extra, psb);
  if (!blocks) return std::unexpected(blocks.error());
  rec.blocks = std::move(blocks->blocks);
  rec.extra_trailing = std::move(blocks->trailing);
  return rec;
}

PsdResult<void> write_record(io::Bytes& out, const LayerRecord& rec, bool psb) {
  rec.rect.write(out);
  if (rec.channels.size() > 0xFFFF) return std::unexpected(PsdError::limit(Limit::TooManyChannels));
  io::put_u16(out, static_cast<std::uint16_t>(rec.channels.size()));
  for (const ChannelData& ch : rec.channels) {
    io::put_i16(out, ch.id);
    const std::uint64_t len = ch.compression ? std::uint64_t{ch.data.size()} + 2 : 0;
    if (!psb) {
      if (auto ok = fits_u32(len); !ok) return ok;
    }
    io::put_len_field(out, psb, len);
  }
  io::put_bytes(out, kSig8BIM);
  io::put_bytes(out, rec.blend.bytes());
  io::put_u8(out, rec.opacity);
  io::put_u8(out, rec.clipping);
  io::put_u8(out, rec.flags);
  io::put_u8(out, rec.filler);

  const std::size_t extra_at = out.size();
  io::put_u32(out, 0);
  const std::size_t mask_at = out.size();
  io::put_u32(out, 0);
  if (const auto* raw = std::get_if<RawMask>(&rec.mask)) {
    io::put_bytes(out, raw->bytes);
  } else if (const auto* m = std::get_if<LayerMask>(&rec.mask)) {
    m->write(out);
  }
  const std::uint64_t mask_n = out.size() - mask_at - 4;
  if (auto ok = fits_u32(mask_n); !ok) return ok;
  if (auto ok = fits_u32(rec.blending_ranges.size()); !ok) return ok;
  io::put_u32(out, static_cast<std::uint32_t>(rec.blending_ranges.size()));
  io::put_bytes(out, rec.blending_ranges);
  io::write_pascal(out, std::span<const std::uint8_t>(rec.pascal_name), 4);
  for (const tagged::TaggedBlock& b : rec.blocks) {
    auto ok = tagged::TaggedBlock::write_parts(out, b.signature, b.key, b.data, b.padding, psb, 2);
    if (!ok) return ok;
  }
  io::put_bytes(out, rec.extra_trailing);
  const std::uint64_t extra_n = out.size() - extra_at - 4;
  if (auto ok = fits_u32(extra_n); !ok) return ok;

  // Back-fill both lengths, big-endian.
  const auto backfill = [&out](std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  backfill(mask_at, mask_n);
  backfill(extra_at, extra_n);
  return {};
}

// The stored count: negative with merged transparency. -32768 is allowed
// only there, so a file read with 32768 records writes back.
PsdResult<std::int16_t> stored_count(std::size_t records, bool merged_transparency) {
  if (records > LayerInfo::MAX_RECORDS + (merged_transparency ? 1 : 0))
    return std::unexpected(PsdError::limit(Limit::TooManyLayers));
  const std::int32_t n = static_cast<std::int32_t>(records);
  return static_cast<std::int16_t>(merged_transparency ? -n : n);
}

}  // namespace

PsdResult<Rect> Rect::read(io::Reader& r) {
  io::Reader probe = r;
  Rect rect;
  for (std::int32_t* field : {&rect.top, &rect.left, &rect.bottom, &rect.right}) {
    auto v = probe.i32();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  r = probe;
  return rect;
}

PsdResult<std::pair<std::uint64_t, std::uint64_t>> Rect::size() const {
  const std::int64_t width = std::int64_t{right} - left;
  const std::int64_t height = std::int64_t{bottom} - top;
  if (width < 0 || height < 0)
    return std::unexpected(PsdError::invalid("rectangle has negative size"));
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  if (w > MAX_SIDE || h > MAX_SIDE) return std::unexpected(PsdError::limit(Limit::LayerDimensions));
  return std::pair{w, h};
}

void Rect::write(io::Bytes& out) const {
  io::put_i32(out, top);
  io::put_i32(out, left);
  io::put_i32(out, bottom);
  io::put_i32(out, right);
}

PsdResult<io::Bytes> ChannelData::decode(std::uint64_t width, std::uint64_t height,
                                         std::uint16_t depth, bool long_counts,
                                         std::uint64_t budget) const {
  const compression::PlaneLayout layout{1, width, height, depth, long_counts};
  if (compression) return compression::decode_planes(*compression, data, layout, budget);
  auto len = layout.decoded_len(budget);
  if (!len) return std::unexpected(len.error());
  if (*len == 0) return io::Bytes{};
  return std::unexpected(PsdError::invalid("channel has no data"));
}

bool LayerMask::real_before_parameters(std::span<const std::uint8_t> d) noexcept {
  const std::uint64_t n = d.size();
  if (n < 19) return false;
  const std::uint64_t a = parameter_len(d[18]);
  if (n < 37 || (a + 19 <= n && n <= a + 22)) return false;
  const std::uint64_t e = 36 + parameter_len(d[36]);
  if (!(e + 1 <= n && n <= e + 4)) return false;
  if (d[18] > 15) return true;
  if (!(a + 37 <= n && n <= a + 40)) return true;
  const std::uint8_t real_bg_params_first = d[a + 20];
  const std::uint8_t real_bg_real_first = d[19];
  return (real_bg_params_first != 0 && real_bg_params_first != 255) ||
         (d[36] < 16 && (real_bg_real_first == 0 || real_bg_real_first == 255));
}

std::optional<LayerMask> LayerMask::parse(std::span<const std::uint8_t> data) {
  io::Reader r(data);
  LayerMask m;
  auto rect = Rect::read(r);
  auto color = r.u8();
  auto flags = r.u8();
  if (!rect || !color || !flags) return std::nullopt;
  m.rect = *rect;
  m.default_color = *color;
  m.flags = *flags;
  if (!(m.flags & 0x10)) {
    if (r.remaining() >= kRealMaskBytes) m.real = read_real(r);
    m.real_first = true;
  } else if (real_before_parameters(data)) {
    m.real_first = true;
    if (r.remaining() == 0) return std::nullopt;
    if (r.remaining() >= kRealMaskBytes) m.real = read_real(r);
    m.parameters = read_parameters(r);
    if (!m.parameters) return std::nullopt;
  } else {
    m.real_first = false;
    if (r.remaining() == 0) return std::nullopt;
    m.parameters = read_parameters(r);
    if (!m.parameters) return std::nullopt;
    if (r.remaining() >= kRealMaskBytes) m.real = read_real(r);
  }
  const auto rest = r.rest();
  m.trailing.assign(rest.begin(), rest.end());
  return m;
}

void LayerMask::write(io::Bytes& out) const {
  rect.write(out);
  io::put_u8(out, default_color);
  io::put_u8(out, flags);
  if (real && real_first) write_real(out, *real);
  if (parameters) write_parameters(out, *parameters);
  if (real && !real_first) write_real(out, *real);
  io::put_bytes(out, trailing);
}

PsdResult<io::Bytes> LayerRecord::decode_channel(std::int16_t id, std::uint16_t depth,
                                                 bool long_counts, std::uint64_t budget) const {
  const auto it = std::find_if(channels.begin(), channels.end(),
                               [id](const ChannelData& c) { return c.id == id; });
  if (it == channels.end())
    return std::unexpected(PsdError::invalid(fmt::format("layer has no channel {}", id)));
  Rect plane = rect;
  if (const auto* m = std::get_if<LayerMask>(&mask)) {
    if (id == -3) plane = m->real ? m->real->rect : m->rect;
    if (id == -2) plane = m->rect;
  }
  auto size = plane.size();
  if (!size) return std::unexpected(size.error());
  return it->decode(size->first, size->second, depth, long_counts, budget);
}

std::string LayerRecord::name() const {
  for (const tagged::TaggedBlock& b : blocks) {
    if (b.key != tagged::Key{'l', 'u', 'n', 'i'}) continue;
    auto value = b.parsed();
    if (value && *value) {
      if (const auto* u = std::get_if<tagged::UnicodeName>(&**value)) return u->text;
    }
  }
  return io::decode_legacy_name(pascal_name);
}

std::optional<tagged::SectionDivider> LayerRecord::section_divider() const {
  for (const tagged::Key key : {tagged::Key{'l', 's', 'c', 't'}, tagged::Key{'l', 's', 'd', 'k'}}) {
    for (const tagged::TaggedBlock& b : blocks) {
      if (b.key != key) continue;
      if (auto section = tagged::parse_section(b.data)) return *section;
    }
  }
  return std::nullopt;
}

std::uint32_t LayerRecord::section_type() const {
  const auto section = section_divider();
  if (!section) return 0;
  return section->type <= 3 ? section->type : 4;
}

PsdResult<LayerInfo> LayerInfo::read_body(std::span<const std::uint8_t> body, bool psb) {
  io::Reader r(body);
  auto count = r.i16();
  if (!count) return std::unexpected(count.error());
  // In 32 bits: -32768 has no 16-bit magnitude.
  const std::uint64_t n = static_cast<std::uint64_t>(std::abs(std::int32_t{*count}));
  LayerInfo info;
  info.merged_transparency = *count < 0;
  if (auto ok = r.require_items(n, kMinRecordBytes); !ok) return std::unexpected(ok.error());
  info.records = descriptor::vec_for_count<LayerRecord>(n);
  std::vector<std::uint64_t> lengths;
  for (std::uint64_t i = 0; i < n; ++i) {
    auto rec = read_record(r, psb, lengths);
    if (!rec) return std::unexpected(rec.error());
    info.records.push_back(std::move(*rec));
  }
  std::size_t next = 0;
  for (LayerRecord& rec : info.records) {
    for (ChannelData& ch : rec.channels) {
      const std::uint64_t len = lengths[next++];
      if (len == 0) continue;
      if (len == 1) return std::unexpected(PsdError::invalid("channel data length 1"));
      auto code = r.u16();
      if (!code) return std::unexpected(code.error());
      auto data = r.bytes_u64(len - 2);
      if (!data) return std::unexpected(data.error());
      ch.compression = compression::Compression::from_code(*code);
      ch.data.assign(data->begin(), data->end());
    }
  }
  const auto rest = r.rest();
  const bool standard = rest.size() == r.pos() % 2 &&
                        std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; });
  if (!standard) info.trailing = io::Bytes(rest.begin(), rest.end());
  return info;
}

PsdResult<void> LayerInfo::write_unpadded(io::Bytes& out, bool psb) const {
  auto count = stored_count(records.size(), merged_transparency);
  if (!count) return std::unexpected(count.error());
  io::put_i16(out, *count);
  for (const LayerRecord& rec : records) {
    if (auto ok = write_record(out, rec, psb); !ok) return ok;
  }
  for (const LayerRecord& rec : records) {
    for (const ChannelData& ch : rec.channels) {
      if (!ch.compression) continue;
      io::put_u16(out, ch.compression->code);
      io::put_bytes(out, ch.data);
    }
  }
  return {};
}

PsdResult<void> LayerInfo::write_body(io::Bytes& out, bool psb) const {
  const std::size_t start = out.size();
  if (auto ok = write_unpadded(out, psb); !ok) return ok;
  if (trailing) {
    io::put_bytes(out, *trailing);
  } else if ((out.size() - start) % 2 == 1) {
    io::put_u8(out, 0);
  }
  return {};
}

PsdResult<std::uint64_t> LayerInfo::unpadded_len(bool psb) const {
  if (auto count = stored_count(records.size(), merged_transparency); !count)
    return std::unexpected(count.error());
  std::uint64_t total = 2;
  for (const LayerRecord& rec : records) {
    if (rec.channels.size() > 0xFFFF)
      return std::unexpected(PsdError::limit(Limit::TooManyChannels));
    std::uint64_t extra = 0;
    const std::uint64_t mask_n = mask_len(rec.mask);
    if (auto ok = fits_u32(mask_n); !ok) return std::unexpected(ok.error());
    if (auto ok = fits_u32(rec.blending_ranges.size()); !ok) return std::unexpected(ok.error());
    const std::uint64_t name_n = std::min<std::uint64_t>(rec.pascal_name.size(), 255) + 1;
    extra += 4 + mask_n + 4 + rec.blending_ranges.size() + name_n + io::padding_for(name_n, 4);
    for (const tagged::TaggedBlock& b : rec.blocks) {
      const bool long_length = tagged::uses_long_length(psb, b.key);
      if (!long_length) {
        if (auto ok = fits_u32(b.data.size()); !ok) return std::unexpected(ok.error());
      }
      extra += (long_length ? 16 : 12) + b.data.size() +
               (b.padding ? b.padding->size() : io::padding_for(b.data.size(), 2));
    }
    extra += rec.extra_trailing.size();
    if (auto ok = fits_u32(extra); !ok) return std::unexpected(ok.error());
    total += 34 + rec.channels.size() * (psb ? 10 : 6) + extra;
    for (const ChannelData& ch : rec.channels) {
      if (!ch.compression) continue;
      if (!psb) {
        if (auto ok = fits_u32(std::uint64_t{ch.data.size()} + 2); !ok)
          return std::unexpected(ok.error());
      }
      total += 2 + ch.data.size();
    }
  }
  return total;
}

PsdResult<void> LayerInfo::pad_to(bool psb, std::uint64_t align) {
  auto len = unpadded_len(psb);
  if (!len) return std::unexpected(len.error());
  trailing = io::Bytes(io::padding_for(*len, std::max<std::uint64_t>(align, 1)), 0);
  return {};
}

io::Bytes BlendingRanges::full(std::size_t channels) {
  io::Bytes out;
  out.reserve((channels + 1) * 8);
  for (std::size_t i = 0; i <= channels; ++i) {
    for (const std::uint8_t b : {0, 0, 255, 255, 0, 0, 255, 255}) out.push_back(b);
  }
  return out;
}

}  // namespace marblewick_psd::layer
