#include "libs/psd/patterns.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"
#include "libs/base/utf16.hpp"
#include "libs/base/utf8.hpp"
#include "libs/psd/descriptor.hpp"

namespace marblewick_psd::patterns {

using compression::Compression;
using compression::PlaneLayout;
using error::Limit;
using error::PsdError;
using marblewick_base::checked_add;
using marblewick_base::checked_mul;

namespace {

// The fixed part of a channel entry after its length: pixel depth,
// rectangle, depth and compression.
constexpr std::uint32_t kEntryHeader = 23;
constexpr std::size_t kColorTableBytes = 768;

PsdError fail_limit(Limit limit) { return PsdError::limit(limit); }

bool valid_depth(std::uint32_t depth) {
  return depth == 1 || depth == 8 || depth == 16 || depth == 32;
}

struct Rect64 {
  std::int64_t top, left, bottom, right;
};

PsdResult<Rect64> read_rect(io::Reader& r) {
  std::int32_t v[4];
  for (auto& x : v) {
    auto n = r.i32();
    if (!n) return std::unexpected(n.error());
    x = *n;
  }
  return Rect64{v[0], v[1], v[2], v[3]};
}

// One channel entry found in the array list, decoded once all are known.
struct Channel {
  Compression compression;
  std::span<const std::uint8_t> data;
  PlaneLayout layout;
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

PsdResult<std::vector<std::uint8_t>> decode_channel(const Channel& ch, const PlaneLayout& full) {
  auto decoded = compression::decode_planes(ch.compression, ch.data, ch.layout);
  if (!decoded) return decoded;
  return place_channel_plane(std::move(*decoded), ch.layout, ch.x, ch.y, full);
}

// The array list: the pattern rectangle, the channel count and its
// entries; fills size, depth and the planes of `p`.
PsdResult<void> read_array_list(io::Reader& body, PatternBudgets& budgets, PsdPattern& p) {
  auto rect = read_rect(body);
  if (!rect) return std::unexpected(rect.error());
  // Sides of 32-bit values computed in 64 bits cannot overflow.
  const std::int64_t width = rect->right - rect->left;
  const std::int64_t height = rect->bottom - rect->top;
  if (width < 1 || width > MAX_PATTERN_SIDE || height < 1 || height > MAX_PATTERN_SIDE)
    return std::unexpected(fail_limit(Limit::PatternSize));
  auto count = body.u32();
  if (!count) return std::unexpected(count.error());
  if (*count > MAX_PATTERN_CHANNELS) return std::unexpected(fail_limit(Limit::PatternChannelCount));

  std::vector<Channel> channels;
  std::optional<std::uint16_t> depth;
  const std::uint64_t slots = std::uint64_t{*count} + 2;
  for (std::uint64_t slot = 0; slot < slots && !body.at_end(); ++slot) {
    auto written = body.u32();
    if (!written) return std::unexpected(written.error());
    if (*written == 0) continue;
    auto len = body.u32();
    if (!len) return std::unexpected(len.error());
    if (*len == 0) continue;
    if (*len < kEntryHeader)
      return std::unexpected(PsdError::invalid("short virtual memory array"));
    auto pixel_depth = body.u32();
    if (!pixel_depth) return std::unexpected(pixel_depth.error());
    auto ch_rect = read_rect(body);
    if (!ch_rect) return std::unexpected(ch_rect.error());
    auto stored_depth = body.u16();
    if (!stored_depth) return std::unexpected(stored_depth.error());
    auto method = body.u8();
    if (!method) return std::unexpected(method.error());
    auto data = body.bytes_u64(*len - kEntryHeader);
    if (!data) return std::unexpected(data.error());

    const std::uint32_t d = valid_depth(*stored_depth) ? *stored_depth : (*pixel_depth & 0xFFFF);
    if (!valid_depth(d))
      return std::unexpected(PsdError::invalid(fmt::format("pattern depth {}", d)));
    if (depth && *depth != d)
      return std::unexpected(PsdError::invalid("pattern channels have different depths"));
    depth = static_cast<std::uint16_t>(d);

    const Rect64& c = *ch_rect;
    if (c.top < rect->top || c.left < rect->left || c.bottom > rect->bottom ||
        c.right > rect->right || c.bottom < c.top || c.right < c.left)
      return std::unexpected(
          PsdError::invalid("pattern channel rectangle falls outside pattern rectangle"));
    // Guards behind the rectangle test above, which already excludes them.
    if (c.right - c.left < 0)
      return std::unexpected(PsdError::invalid("negative pattern channel width"));
    if (c.bottom - c.top < 0)
      return std::unexpected(PsdError::invalid("negative pattern channel height"));
    if (c.left - rect->left < 0)
      return std::unexpected(PsdError::invalid("negative pattern channel x offset"));
    if (c.top - rect->top < 0)
      return std::unexpected(PsdError::invalid("negative pattern channel y offset"));

    Channel ch;
    ch.layout = {1, static_cast<std::uint64_t>(c.right - c.left),
                 static_cast<std::uint64_t>(c.bottom - c.top), *depth, false};
    const PlaneLayout full{1, static_cast<std::uint64_t>(width),
                           static_cast<std::uint64_t>(height), *depth, false};
    auto ch_size = ch.layout.decoded_len(std::numeric_limits<std::uint64_t>::max());
    if (!ch_size) return std::unexpected(ch_size.error());
    auto full_size = full.decoded_len(std::numeric_limits<std::uint64_t>::max());
    if (!full_size) return std::unexpected(full_size.error());

    if (budgets.decoded < *full_size) return std::unexpected(fail_limit(Limit::PatternDataBytes));
    budgets.decoded -= *full_size;
    if (ch.layout.width != full.width || ch.layout.height != full.height) {
      if (budgets.padded < *full_size)
        return std::unexpected(fail_limit(Limit::PaddedPatternBytes));
      budgets.padded -= *full_size;
    }

    ch.compression = *method == 0   ? Compression{Compression::Raw, 0}
                     : *method == 1 ? Compression{Compression::Rle, 1}
                                    : Compression{Compression::Other, *method};
    // The largest a stored channel can decode to: raw its length, PackBits
    // 128 bytes from 2.
    const std::uint64_t n = data->size();
    if ((ch.compression.kind == Compression::Raw && n < *ch_size) ||
        (ch.compression.kind == Compression::Rle &&
         marblewick_base::saturating_mul(n, 64) < *ch_size))
      return std::unexpected(fail_limit(Limit::PatternChannelInputSize));
    ch.data = *data;
    ch.x = static_cast<std::uint64_t>(c.left - rect->left);
    ch.y = static_cast<std::uint64_t>(c.top - rect->top);
    channels.push_back(ch);
  }

  if (channels.size() < mode_plane_count(p.mode))
    return std::unexpected(PsdError::invalid("pattern has fewer channels than its colour mode"));
  p.width = static_cast<std::uint32_t>(width);
  p.height = static_cast<std::uint32_t>(height);
  p.depth = *depth;
  const PlaneLayout full{1, p.width, p.height, p.depth, false};
  const std::size_t wanted = mode_plane_count(p.mode);
  // Every channel is decoded; those past the mode's planes and its alpha
  // are then dropped.
  for (std::size_t i = 0; i < channels.size(); ++i) {
    auto plane = decode_channel(channels[i], full);
    if (!plane) return std::unexpected(plane.error());
    if (i < wanted) {
      p.planes.push_back(std::move(*plane));
    } else if (i == wanted) {
      p.alpha = std::move(*plane);
    }
  }
  return {};
}

void put_utf16(io::Bytes& out, std::span<const std::uint16_t> units) {
  for (const std::uint16_t u : units) io::put_u16(out, u);
}

}  // namespace

std::uint32_t mode_plane_count(std::uint32_t mode) noexcept {
  switch (mode) {
    case 3:
    case 9: return 3;
    case 4: return 4;
    default: return 1;
  }
}

PsdResult<PsdPattern> read_pattern(io::Reader& r, PatternBudgets& budgets) {
  PsdPattern p;
  auto version = r.u32();
  if (!version) return std::unexpected(version.error());
  if (*version != 1)
    return std::unexpected(PsdError::invalid(fmt::format("pattern version {}", *version)));
  auto mode = r.u32();
  if (!mode) return std::unexpected(mode.error());
  p.mode = *mode;
  if (auto ok = r.skip(4); !ok) return std::unexpected(ok.error());

  auto name_len = r.u32();
  if (!name_len) return std::unexpected(name_len.error());
  if (*name_len > MAX_PATTERN_NAME_UNITS)
    return std::unexpected(fail_limit(Limit::PatternNameLength));
  auto name_bytes = r.bytes_u64(std::uint64_t{*name_len} * 2);
  if (!name_bytes) return std::unexpected(name_bytes.error());
  p.name = io::units_text_lossy(*name_bytes, *name_len);

  auto id_len = r.u8();
  if (!id_len) return std::unexpected(id_len.error());
  auto id = r.bytes_u64(*id_len);
  if (!id) return std::unexpected(id.error());
  p.id = marblewick_base::to_valid_utf8(*id);

  if (p.mode == 2) {
    auto table = r.bytes_u64(kColorTableBytes);
    if (!table) return std::unexpected(table.error());
    p.color_table.emplace(table->begin(), table->end());
    // An optional filler word follows the table; a 3 there is the array
    // list version itself.
    if (r.remaining() >= 4) {
      io::Reader peek = r;
      if (*peek.u32() != 3) (void)r.skip(4);
    }
  }

  auto list_version = r.u32();
  if (!list_version) return std::unexpected(list_version.error());
  if (*list_version != 3)
    return std::unexpected(
        PsdError::invalid(fmt::format("virtual memory array list version {}", *list_version)));
  auto list_len = r.u32();
  if (!list_len) return std::unexpected(list_len.error());
  auto body = r.sub(*list_len);
  if (!body) return std::unexpected(body.error());
  if (auto ok = read_array_list(*body, budgets, p); !ok) return std::unexpected(ok.error());
  return p;
}

PsdResult<void> write_pattern_channel(std::uint16_t depth, const PlaneLayout& layout,
                                      std::span<const std::uint8_t> plane, io::Bytes& out) {
  const Compression method = Compression::from_code(depth == 8 ? 1 : 0);
  auto encoded = compression::encode_planes(method, plane, layout);
  if (!encoded) return std::unexpected(encoded.error());
  if (encoded->size() > std::numeric_limits<std::uint32_t>::max() - kEntryHeader)
    return std::unexpected(fail_limit(Limit::StructureTooLarge));
  io::put_u32(out, 1);
  io::put_u32(out, static_cast<std::uint32_t>(encoded->size() + kEntryHeader));
  io::put_u32(out, depth);
  io::put_i32(out, 0);
  io::put_i32(out, 0);
  io::put_i32(out, static_cast<std::int32_t>(layout.height));
  io::put_i32(out, static_cast<std::int32_t>(layout.width));
  io::put_u16(out, depth);
  io::put_u8(out, static_cast<std::uint8_t>(method.code));
  io::put_bytes(out, *encoded);
  return {};
}

PsdResult<void> write_pattern(const PsdPattern& p, io::Bytes& out) {
  // A side of 0 is refused like one too large: the reader refuses it, and
  // one unreadable record makes its whole block unreadable.
  if (p.width == 0 || p.height == 0 || p.width > MAX_PATTERN_SIDE || p.height > MAX_PATTERN_SIDE)
    return std::unexpected(fail_limit(Limit::PatternSize));

  io::Bytes body;
  for (std::int32_t v : {0, 0, static_cast<std::int32_t>(p.height),
                         static_cast<std::int32_t>(p.width)})
    io::put_i32(body, v);
  io::put_u32(body, WRITTEN_CHANNEL_SLOTS);
  const PlaneLayout layout{1, p.width, p.height, p.depth, false};
  for (std::size_t i = 0; i < WRITTEN_CHANNEL_SLOTS; ++i) {
    if (i < p.planes.size()) {
      if (auto ok = write_pattern_channel(p.depth, layout, p.planes[i], body); !ok) return ok;
    } else {
      io::put_u32(body, 0);
    }
  }
  if (p.alpha) {
    if (auto ok = write_pattern_channel(p.depth, layout, *p.alpha, body); !ok) return ok;
  } else {
    io::put_u32(body, 0);  // user mask slot
  }
  io::put_u32(body, 0);  // sheet mask slot
  if (body.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(fail_limit(Limit::StructureTooLarge));

  io::put_u32(out, 1);
  io::put_u32(out, p.mode);
  io::put_u16(out, static_cast<std::uint16_t>(p.height));
  io::put_u16(out, static_cast<std::uint16_t>(p.width));
  // Units are capped so that the name with its NUL reads back.
  const auto units = marblewick_base::utf16_units_within(p.name, MAX_PATTERN_NAME_UNITS - 1);
  io::put_u32(out, static_cast<std::uint32_t>(units.size() + 1));
  put_utf16(out, units);
  io::put_u16(out, 0);
  const std::size_t id_len = std::min<std::size_t>(p.id.size(), 255);
  io::put_u8(out, static_cast<std::uint8_t>(id_len));
  io::put_bytes(out, std::span(reinterpret_cast<const std::uint8_t*>(p.id.data()), id_len));
  if (p.mode == 2) {
    std::vector<std::uint8_t> table(kColorTableBytes, 0);
    if (p.color_table)
      std::copy_n(p.color_table->begin(), std::min(p.color_table->size(), kColorTableBytes),
                  table.begin());
    io::put_bytes(out, table);
  }
  io::put_u32(out, 3);
  io::put_u32(out, static_cast<std::uint32_t>(body.size()));
  io::put_bytes(out, body);
  return {};
}

PsdResult<std::vector<PsdPattern>> parse_pattern_block_with(std::span<const std::uint8_t> bytes,
                                                            PatternBudgets& budgets) {
  io::Reader r(bytes);
  std::vector<PsdPattern> out;
  while (r.remaining() >= 4) {
    const std::uint32_t len = *r.u32();
    if (len == 0) break;
    auto record = r.sub(len);
    if (!record) return std::unexpected(record.error());
    auto pattern = read_pattern(*record, budgets);
    if (!pattern) return std::unexpected(pattern.error());
    out.push_back(std::move(*pattern));
    (void)r.skip(std::min(io::padding_for(len, 4), r.remaining()));
  }
  return out;
}

PsdResult<io::Bytes> write_pattern_block(std::span<const PsdPattern> patterns) {
  io::Bytes out;
  for (const PsdPattern& p : patterns) {
    io::Bytes record;
    if (auto ok = write_pattern(p, record); !ok) return std::unexpected(ok.error());
    if (record.size() > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(fail_limit(Limit::StructureTooLarge));
    io::put_u32(out, static_cast<std::uint32_t>(record.size()));
    io::put_bytes(out, record);
    out.resize(out.size() + io::padding_for(record.size(), 4), 0);
  }
  return out;
}

PsdResult<std::vector<PsdPattern>> parse_pat_file(std::span<const std::uint8_t> bytes,
                                                  PatternBudgets budgets) {
  io::Reader r(bytes);
  auto sig = r.array();
  if (!sig) return std::unexpected(sig.error());
  if (*sig != std::array<std::uint8_t, 4>{'8', 'B', 'P', 'T'})
    return std::unexpected(PsdError::invalid_signature(*sig, "8BPT"));
  auto version = r.u16();
  if (!version) return std::unexpected(version.error());
  auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  const std::uint32_t n = std::min(*count, MAX_PAT_FILE_PATTERNS);
  auto out = descriptor::vec_for_count<PsdPattern>(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    auto pattern = read_pattern(r, budgets);
    if (!pattern) return std::unexpected(pattern.error());
    out.push_back(std::move(*pattern));
  }
  return out;
}

PsdResult<io::Bytes> write_pat_file(std::span<const PsdPattern> patterns) {
  io::Bytes out;
  io::put_key(out, "8BPT");
  io::put_u16(out, 1);
  if (patterns.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(fail_limit(Limit::StructureTooLarge));
  io::put_u32(out, static_cast<std::uint32_t>(patterns.size()));
  for (const PsdPattern& p : patterns)
    if (auto ok = write_pattern(p, out); !ok) return std::unexpected(ok.error());
  return out;
}

PsdResult<std::vector<std::uint8_t>> zeroed_pattern_plane(std::uint64_t len) {
  if (!marblewick_base::fits_in_memory(len))
    return std::unexpected(fail_limit(Limit::PaddedPatternMemory));
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(len), 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(fail_limit(Limit::PaddedPatternMemory));
  } catch (const std::length_error&) {
    return std::unexpected(fail_limit(Limit::PaddedPatternMemory));
  }
}

PsdResult<std::vector<std::uint8_t>> place_channel_plane(std::vector<std::uint8_t> decoded,
                                                         const PlaneLayout& channel,
                                                         std::uint64_t x, std::uint64_t y,
                                                         const PlaneLayout& pattern) {
  if (channel.planes != 1 || pattern.planes != 1 || channel.depth != pattern.depth)
    return std::unexpected(PsdError::invalid("incompatible pattern channel layouts"));
  const auto x_end = checked_add(x, channel.width);
  if (!x_end) return std::unexpected(fail_limit(Limit::PatternChannelXOffset));
  const auto y_end = checked_add(y, channel.height);
  if (!y_end) return std::unexpected(fail_limit(Limit::PatternChannelYOffset));
  if (*x_end > pattern.width || *y_end > pattern.height)
    return std::unexpected(
        PsdError::invalid("pattern channel rectangle falls outside pattern rectangle"));
  auto ch_size = channel.decoded_len();
  if (!ch_size) return std::unexpected(ch_size.error());
  if (decoded.size() != *ch_size)
    return std::unexpected(PsdError::invalid("pattern channel payload does not match its rectangle"));

  const std::uint16_t depth = pattern.depth;
  const std::uint64_t src_row = channel.row_len();
  const std::uint64_t dst_row = pattern.row_len();
  if (x == 0 && y == 0 && channel.width == pattern.width && channel.height == pattern.height) {
    if (depth == 1 && pattern.width % 8 != 0) {
      const auto keep = static_cast<std::uint8_t>(0xFF << (8 - pattern.width % 8));
      for (std::uint64_t i = 0; i < pattern.height; ++i) decoded[(i + 1) * dst_row - 1] &= keep;
    }
    return decoded;
  }

  auto full_len = pattern.decoded_len(std::numeric_limits<std::uint64_t>::max());
  if (!full_len) return std::unexpected(full_len.error());
  auto plane = zeroed_pattern_plane(*full_len);
  if (!plane) return plane;
  auto overflow = [](Limit l) { return std::unexpected(PsdError::limit(l)); };
  for (std::uint64_t i = 0; i < channel.height; ++i) {
    const auto dst_base = checked_mul(y + i, dst_row);
    if (!dst_base) return overflow(Limit::PatternChannelDestinationOffset);
    if (depth == 1) {
      for (std::uint64_t j = 0; j < channel.width; ++j) {
        const std::uint64_t src = i * src_row + j / 8;
        const bool bit = (decoded[src] >> (7 - j % 8)) & 1;
        if (!bit) continue;
        const std::uint64_t dst = *dst_base + (x + j) / 8;
        if (dst >= plane->size())
          return std::unexpected(
              PsdError::invalid("pattern channel placement exceeds its output plane"));
        (*plane)[dst] |= static_cast<std::uint8_t>(1u << (7 - (x + j) % 8));
      }
      continue;
    }
    const auto src = checked_mul(i, src_row);
    if (!src) return overflow(Limit::PatternChannelSourceOffset);
    const auto x_bytes = checked_mul(x, std::uint64_t{depth} / 8);
    if (!x_bytes) return overflow(Limit::PatternChannelRowSize);
    const auto dst = checked_add(*dst_base, *x_bytes);
    if (!dst) return overflow(Limit::PatternChannelDestinationOffset);
    if (*dst + src_row > plane->size())
      return std::unexpected(
          PsdError::invalid("pattern channel placement exceeds its output plane"));
    std::copy_n(decoded.begin() + static_cast<std::ptrdiff_t>(*src),
                static_cast<std::ptrdiff_t>(src_row),
                plane->begin() + static_cast<std::ptrdiff_t>(*dst));
  }
  return plane;
}

}  // namespace marblewick_psd::patterns
