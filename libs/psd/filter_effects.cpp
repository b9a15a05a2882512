#include "libs/psd/filter_effects.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "libs/base/num_cast.hpp"
#include "libs/base/utf8.hpp"

namespace marblewick_psd::filter_effects {

using error::Limit;
using error::PsdError;
using marblewick_base::checked_mul;
using marblewick_base::saturating_add;
using marblewick_base::saturating_mul;

PsdResult<std::uint64_t> EffectsPlane::checked_decoded_len(std::uint64_t width,
                                                           std::uint64_t height,
                                                           std::uint16_t depth) const {
  const std::optional<std::uint64_t> len =
      depth == 1 ? checked_mul(width / 8 + (width % 8 != 0), height)
                 : checked_mul(std::max<std::uint64_t>(depth / 8, 1), width)
                       .and_then([height](std::uint64_t row) { return checked_mul(row, height); });
  if (!len) return std::unexpected(PsdError::limit(Limit::DecodedSizeOverflow));
  // The most a stored plane of n bytes can expand to: PackBits at most 128
  // bytes from 2, deflate at most 1032 from 1.
  const std::uint64_t n = data.size();
  std::uint64_t bound = 0;
  switch (compression.kind) {
    case compression::Compression::Raw: bound = n; break;
    case compression::Compression::Rle: bound = saturating_mul(64, n); break;
    default: bound = saturating_add(saturating_mul(1032, n), 64); break;
  }
  if (*len > bound)
    return std::unexpected(
        PsdError::invalid("filter effects: plane larger than its data can hold"));
  return *len;
}

PsdResult<std::vector<std::uint8_t>> EffectsPlane::decode(std::uint64_t width, std::uint64_t height,
                                                          std::uint16_t depth,
                                                          std::uint64_t budget) const {
  if (auto len = checked_decoded_len(width, height, depth); !len)
    return std::unexpected(len.error());
  return compression::decode_planes(compression, data, {1, width, height, depth, true}, budget);
}

namespace {


PsdResult<FilterEffectsItem> read_item(io::Reader& group) {
  FilterEffectsItem item;
  auto id_len = group.u8();
  if (!id_len) return std::unexpected(id_len.error());
  auto id = group.bytes_u64(*id_len);
  if (!id) return std::unexpected(id.error());
  item.id = marblewick_base::to_valid_utf8(*id);
  auto version = group.u32();
  if (!version) return std::unexpected(version.error());
  item.version = *version;
  auto len = group.u64();
  if (!len) return std::unexpected(len.error());
  auto body = group.sub(*len);
  if (!body) return std::unexpected(body.error());

  auto rect = layer::Rect::read(*body);
  if (!rect) return std::unexpected(rect.error());
  item.rect = *rect;
  auto depth = body->u32();
  if (!depth) return std::unexpected(depth.error());
  item.depth = *depth;
  auto max_channels = body->u32();
  if (!max_channels) return std::unexpected(max_channels.error());
  if (*max_channels > FilterEffectsItem::MAX_CHANNELS)
    return std::unexpected(PsdError::limit(Limit::FilterEffectsChannels));
  item.max_channels = *max_channels;
  item.planes.reserve(item.max_channels + 2);
  for (std::uint32_t i = 0; i < item.max_channels + 2; ++i) {
    auto written = body->u32();
    if (!written) return std::unexpected(written.error());
    if (*written == 0) {
      item.planes.emplace_back();
      continue;
    }
    auto plane = read_plane(*body);
    if (!plane) return std::unexpected(plane.error());
    item.planes.emplace_back(std::move(*plane));
  }
  if (!body->at_end())
    return std::unexpected(PsdError::invalid(
        fmt::format("filter effects item {}: {} unexpected bytes", item.id, body->remaining())));

  // An item that ends its group has no mask flag.
  if (group.at_end()) return item;
  auto has_mask = group.u8();
  if (!has_mask) return std::unexpected(has_mask.error());
  if (*has_mask == 0) return item;
  auto mask_rect = layer::Rect::read(group);
  if (!mask_rect) return std::unexpected(mask_rect.error());
  auto mask_plane = read_plane(group);
  if (!mask_plane) return std::unexpected(mask_plane.error());
  item.mask = FilterEffectsItem::Mask{*mask_rect, std::move(*mask_plane)};
  return item;
}

void write_plane(io::Bytes& out, const EffectsPlane& plane) {
  io::put_u64(out, plane.data.size() + 2);
  io::put_u16(out, plane.compression.code);
  io::put_bytes(out, plane.data);
}

void write_item(io::Bytes& out, const FilterEffectsItem& item) {
  const std::size_t id_len = std::min<std::size_t>(item.id.size(), 255);
  io::put_u8(out, static_cast<std::uint8_t>(id_len));
  io::put_bytes(out, std::span(reinterpret_cast<const std::uint8_t*>(item.id.data()), id_len));
  io::put_u32(out, item.version);
  // The item length is patched in once the entries are written.
  const std::size_t len_at = out.size();
  io::put_u64(out, 0);
  write_rect(out, item.rect);
  io::put_u32(out, item.depth);
  io::put_u32(out, item.max_channels);
  const std::uint64_t entries = std::uint64_t{item.max_channels} + 2;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (i < item.planes.size() && item.planes[i]) {
      io::put_u32(out, 1);
      write_plane(out, *item.planes[i]);
    } else {
      io::put_u32(out, 0);
    }
  }
  io::Bytes len;
  io::put_u64(len, out.size() - len_at - 8);
  std::copy(len.begin(), len.end(), out.begin() + static_cast<std::ptrdiff_t>(len_at));
  if (!item.mask) {
    io::put_u8(out, 0);
    return;
  }
  io::put_u8(out, 1);
  write_rect(out, item.mask->rect);
  write_plane(out, item.mask->plane);
}

}  // namespace

PsdResult<EffectsPlane> read_plane(io::Reader& r) {
  // A failed read leaves the reader where it was.
  const io::Reader start = r;
  auto fail = [&](PsdError e) -> PsdResult<EffectsPlane> {
    r = start;
    return std::unexpected(std::move(e));
  };
  auto len = r.u64();
  if (!len) return std::unexpected(len.error());
  if (*len < 2)
    return fail(PsdError::invalid("filter effects: plane shorter than its compression field"));
  if (auto ok = r.require(*len); !ok) return fail(ok.error());
  const auto code = r.u16();
  const auto data = r.bytes_u64(*len - 2);
  return EffectsPlane{compression::Compression::from_code(*code), {data->begin(), data->end()}};
}

void write_rect(io::Bytes& out, const layer::Rect& rect) { rect.write(out); }

PsdResult<FilterEffects> FilterEffects::parse(std::span<const std::uint8_t> body) {
  io::Reader r(body);
  FilterEffects fx;
  auto version = r.u32();
  if (!version) return std::unexpected(version.error());
  if (*version < 1 || *version > 3)
    return std::unexpected(PsdError::invalid(fmt::format("filter effects version {}", *version)));
  fx.version = *version;
  for (;;) {
    auto group_len = r.u64();
    if (!group_len) return std::unexpected(group_len.error());
    auto group = r.sub(*group_len);
    if (!group) return std::unexpected(group.error());
    while (!group->at_end()) {
      auto item = read_item(*group);
      if (!item) return std::unexpected(item.error());
      fx.items.push_back(std::move(*item));
    }
    (void)r.skip(std::min(io::padding_for(*group_len, 4), r.remaining()));
    const auto rest = r.rest();
    if (rest.empty()) break;
    if (rest.size() < 4 && std::ranges::all_of(rest, [](std::uint8_t b) { return b == 0; }))
      break;
    if (rest.size() < 8)
      return std::unexpected(PsdError::invalid(
          fmt::format("filter effects: {} unexpected bytes after the data", rest.size())));
  }
  return fx;
}

io::Bytes FilterEffects::to_bytes() const {
  io::Bytes out;
  io::put_u32(out, version);
  if (items.empty()) {
    io::put_u64(out, 0);
    return out;
  }
  for (const FilterEffectsItem& item : items) {
    io::Bytes bytes;
    write_item(bytes, item);
    io::put_u64(out, bytes.size());
    io::put_bytes(out, bytes);
    out.resize(out.size() + io::padding_for(out.size(), 4), 0);
  }
  return out;
}

std::optional<DecodedMask> FilterEffectsItem::decoded_mask(std::uint64_t budget) const {
  if (!mask) return std::nullopt;
  const std::int64_t width = std::int64_t{mask->rect.right} - mask->rect.left;
  const std::int64_t height = std::int64_t{mask->rect.bottom} - mask->rect.top;
  const auto side_ok = [](std::int64_t side) {
    return side >= 0 && side <= static_cast<std::int64_t>(layer::Rect::MAX_SIDE);
  };
  if (!side_ok(width) || !side_ok(height) || depth > 65535) return std::nullopt;
  auto samples = mask->plane.decode(static_cast<std::uint64_t>(width),
                                    static_cast<std::uint64_t>(height),
                                    static_cast<std::uint16_t>(depth), budget);
  if (!samples) return std::nullopt;
  return DecodedMask{mask->rect, std::move(*samples)};
}

}  // namespace marblewick_psd::filter_effects
