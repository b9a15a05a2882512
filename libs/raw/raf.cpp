#include "libs/raw/raf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "libs/base/utf8.hpp"
#include "libs/raw/bytes.hpp"
#include "libs/raw/cr2.hpp"
#include "libs/raw/par.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::raf {

namespace {

std::unexpected<RawError> malformed(const char* t) { return std::unexpected(RawError::malformed(t)); }
std::unexpected<RawError> unsupported(std::string t) { return std::unexpected(RawError::unsupported(std::move(t))); }

bool tiff_header(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kForms[6][4] = {{0x49, 0x49, 0x2A, 0x00}, {0x49, 0x49, 0x55, 0x00},
                                                {0x49, 0x49, 0x52, 0x4F}, {0x49, 0x49, 0x52, 0x53},
                                                {0x4D, 0x4D, 0x00, 0x2A}, {0x4D, 0x4D, 0x4F, 0x52}};
  if (b.size() < 4) return false;
  for (const auto& f : kForms) {
    if (std::equal(f, f + 4, b.begin())) return true;
  }
  return false;
}

using Records = std::vector<std::pair<std::uint16_t, std::span<const std::uint8_t>>>;

// The metadata records; the block is first cut to the file.
Records records(std::span<const std::uint8_t> file) {
  const ByteView f(file);
  Records out;
  const auto offset = f.u32(92, false), length = f.u32(96, false);
  if (!offset || !length) return out;
  const ByteView block(f.clipped(*offset, *length));
  const auto count = block.u32(0, false);
  if (!count) return out;
  std::uint64_t at = 4;
  for (std::uint32_t k = 0; k < std::min<std::uint32_t>(*count, 512); ++k) {
    const auto tag = block.u16(at, false), size = block.u16(at + 2, false);
    if (!tag || !size) break;
    const auto data = block.range(at + 4, *size);
    if (!data) break;
    out.push_back({*tag, *data});
    at += 4 + std::uint64_t{*size};
  }
  return out;
}

std::optional<std::span<const std::uint8_t>> record(const Records& r, std::uint16_t tag) {
  for (const auto& [t, data] : r) {
    if (t == tag) return data;
  }
  return std::nullopt;
}

std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

std::optional<sensor::Cfa> layout(const Records& r) {
  if (auto six = record(r, 0x131); six && six->size() == 36) {
    sensor::Cfa c;
    c.width = c.height = 6;
    for (std::size_t k = 0; k < 36; ++k) {
      const std::uint8_t v = (*six)[35 - k];
      if (v > 2) return std::nullopt;
      c.colors.push_back(v);
    }
    return c;
  }
  if (auto two = record(r, 0x130)) {
    if (two->size() != 4) return std::nullopt;
    sensor::Cfa c;
    c.width = c.height = 2;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint8_t v = (*two)[3 - k] & 3;
      c.colors.push_back(v == 3 ? 1 : v);
    }
    if (c.is_bayer()) return c;
  }
  return std::nullopt;
}

struct PreviewTags {
  std::optional<std::uint16_t> orientation;
  std::optional<std::string> make, model;
};

PreviewTags preview_tags(std::span<const std::uint8_t> file) {
  const ByteView f(file);
  const auto offset = f.u32(84, false), length = f.u32(88, false);
  if (!offset || !length) return {};
  const auto jpeg = f.range(*offset, *length);
  if (!jpeg || jpeg->size() < 20) return {};
  const auto& j = *jpeg;
  if (j[0] != 0xFF || j[1] != 0xD8 || j[2] != 0xFF || j[3] != 0xE1) return {};
  if (!std::equal(j.begin() + 6, j.begin() + 10, "Exif") || j[10] != 0 || j[11] != 0) return {};
  if (!tiff_header(j.subspan(12))) return {};
  const auto t = tiff::Tiff::from_header(j.subspan(12));
  if (!t) return {};
  const auto ifd0 = t->ifd_at(t->first_ifd);
  if (!ifd0) return {};
  PreviewTags p;
  if (const tiff::IfdEntry* e = ifd0->find(274)) {
    if (auto v = t->uint(*e, 0); v && *v >= 1 && *v <= 8) p.orientation = static_cast<std::uint16_t>(*v);
  }
  p.make = t->tag_ascii(ifd0->entries, 271);
  p.model = t->tag_ascii(ifd0->entries, 272);
  return p;
}

enum class Storage { Words, Packed12, Packed14 };

void unpack_rows(std::span<std::uint16_t> rows, std::uint64_t first, const ByteView& data, Storage storage,
                 bool little_endian) {
  const auto byte = [&](std::uint64_t at) -> std::uint32_t { return data.u8(at).value_or(0); };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::uint64_t i = first + k;
    std::uint32_t v = 0;
    switch (storage) {
      case Storage::Words:
        v = little_endian ? byte(2 * i) | byte(2 * i + 1) << 8 : byte(2 * i) << 8 | byte(2 * i + 1);
        break;
      case Storage::Packed12: {
        const std::uint64_t b = i * 12, d = b / 8;
        const std::uint32_t w = byte(d) | byte(d + 1) << 8 | byte(d + 2) << 16;
        v = (w >> (b % 8)) & 0xFFF;
        break;
      }
      case Storage::Packed14: {
        const std::uint64_t b = i * 14, d = b / 8;
        const std::uint32_t w = byte(d ^ 3) << 24 | byte((d + 1) ^ 3) << 16 | byte((d + 2) ^ 3) << 8 | byte((d + 3) ^ 3);
        v = (w >> (32 - 14 - b % 8)) & 0x3FFF;
        break;
      }
    }
    rows[k] = static_cast<std::uint16_t>(v);
  }
}

}  // namespace

std::optional<sensor::Cfa> cfa_layout(std::span<const std::uint8_t> file) { return layout(records(file)); }

std::expected<sensor::Sensor, RawError> decode(std::span<const std::uint8_t> file, const Limits& limits) {
  const ByteView f(file);
  const std::uint64_t n = file.size();
  if (n < 104) return malformed("RAF header is truncated");
  const std::uint64_t cfa_offset = *f.u32(100, false);
  if (cfa_offset > n) return malformed("RAF CFA region lies outside the file");
  std::uint64_t cfa_length = n - cfa_offset;
  if (n >= 108) {
    const std::uint64_t stated = *f.u32(104, false);
    if (stated != 0 && stated < cfa_length) cfa_length = stated;
  }
  const auto region = file.subspan(static_cast<std::size_t>(cfa_offset), static_cast<std::size_t>(cfa_length));
  if (region.size() < 8 || !tiff_header(region)) {
    return unsupported("Fujifilm RAF of an early FinePix / SuperCCD body (no CFA TIFF) is not decoded yet");
  }
  const tiff::Tiff t = *tiff::Tiff::from_header(region);
  const auto ifd0 = t.ifd_at(t.first_ifd);
  if (!ifd0) return malformed("RAF CFA TIFF has no IFD0");
  const tiff::IfdEntry* pointer = ifd0->find(0xF000);
  const auto raw_offset = pointer ? t.uint(*pointer, 0) : std::nullopt;
  if (!raw_offset) return unsupported("RAF without a Fuji raw IFD");
  const auto raw = t.ifd_at(*raw_offset);
  if (!raw) return malformed("RAF Fuji raw IFD is unreadable");
  const auto value = [&](std::uint16_t tag) -> std::optional<std::uint32_t> {
    const tiff::IfdEntry* e = raw->find(tag);
    return e ? t.uint(*e, 0) : std::nullopt;
  };
  const auto width = value(0xF001);
  if (!width) return malformed("RAF has no raw width");
  const auto height = value(0xF002);
  if (!height) return malformed("RAF has no raw height");
  const std::uint32_t bits = value(0xF003).value_or(14);
  if (bits < 8 || bits > 16) return unsupported(fmt::format("RAF with {}-bit samples", bits));
  if (auto ok = limits.check(*width, *height, 2); !ok) return std::unexpected(ok.error());
  const auto strip = value(0xF007);
  if (!strip) return malformed("RAF has no strip offset");
  if (*strip > region.size()) return malformed("RAF raw data lies outside the file");
  const std::uint64_t count = value(0xF008).value_or(0);
  std::uint64_t available = region.size() - *strip;
  if (count != 0 && count < available) available = count;

  const std::uint64_t p = std::uint64_t{*width} * *height;
  const std::uint64_t full = 2 * p, packed = (p * bits + 7) / 8;
  Storage storage;
  std::uint64_t need;
  if (count >= full) {
    storage = Storage::Words;
    need = full;
  } else if ((bits == 12 || bits == 14) && count >= packed) {
    storage = bits == 12 ? Storage::Packed12 : Storage::Packed14;
    need = packed;
  } else if (count >= packed) {
    return unsupported(fmt::format("Fujifilm RAF with packed {}-bit samples", bits));
  } else {
    return unsupported("Fujifilm compressed RAF is not decoded (no public description of the format)");
  }
  if (available < need) return malformed("RAF raw data is truncated");
  if (auto ok = admit_memory(full); !ok) return std::unexpected(ok.error());

  sensor::Sensor s;
  s.format = sensor::RawFormat::Raf;
  s.width = *width;
  s.height = *height;
  s.samples.assign(static_cast<std::size_t>(p), 0);
  const ByteView data(region.subspan(static_cast<std::size_t>(*strip), static_cast<std::size_t>(available)));
  const std::size_t rows = par::rows_per_chunk(*width);
  par::chunks_mut(std::span<std::uint16_t>(s.samples), rows * *width, [&](std::size_t k, std::span<std::uint16_t> chunk) {
    unpack_rows(chunk, std::uint64_t{k} * rows * *width, data, storage, t.little_endian);
  });

  const Records recs = records(file);
  s.cfa = layout(recs);
  if (!s.cfa) return unsupported("Fujifilm RAF without a recognised CFA layout");
  const auto black = t.tag_floats(raw->entries, 0xF00A);
  if (!black.empty() && std::none_of(black.begin(), black.end(), [](double v) { return v < 0; })) {
    double sum = 0;
    for (double v : black) sum += v;
    s.black = sensor::BlackLevels::uniform(static_cast<float>(sum / static_cast<double>(black.size())));
  } else {
    s.black = sensor::BlackLevels::uniform(0);
    s.notes.push_back("RAF: black level not recorded; assumed 0");
  }
  const float white = cr2::clip_level(s.samples, bits);
  s.white = {white, white, white};

  std::optional<color::Vec3> m;
  const auto wb = t.tag_floats(raw->entries, 0xF00E);
  if (wb.size() >= 3 && wb[0] > 0) {
    m = color::Vec3{wb[1] / wb[0], 1, wb[2] / wb[0]};
  } else if (auto rec = record(recs, 0x2FF0); rec && rec->size() >= 8) {
    const double g = static_cast<double>(be16(*rec, 0)) + be16(*rec, 4);
    if (g > 0) m = color::Vec3{2 * be16(*rec, 2) / g, 1, 2 * be16(*rec, 6) / g};
  }
  if (m && (*m)[0] >= 0.25 && (*m)[0] < 8 && (*m)[2] >= 0.25 && (*m)[2] < 8) s.camera_multipliers = m;

  s.active_area = {0, 0, s.width, s.height};
  s.crop = s.active_area;
  const auto origin = record(recs, 0x110), size = record(recs, 0x111);
  if (origin && size && origin->size() >= 4 && size->size() >= 4) {
    const std::uint64_t top = be16(*origin, 0), left = be16(*origin, 2);
    const std::uint64_t h = be16(*size, 0), w = be16(*size, 2);
    const std::uint64_t right = std::min(s.width, left + w), bottom = std::min(s.height, top + h);
    const sensor::Area crop{left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
    if (crop.width != 0 && crop.height != 0) s.crop = crop;
  }
  if (auto bias = record(recs, 0x9650); bias && bias->size() >= 4) {
    const auto num = static_cast<std::int16_t>(be16(*bias, 0)), den = static_cast<std::int16_t>(be16(*bias, 2));
    if (den != 0) {
      const double v = -static_cast<double>(num) / den;
      if (std::isfinite(v) && std::abs(v) <= 8) s.baseline_exposure = v;
    }
  }
  const PreviewTags preview = preview_tags(file);
  s.orientation = preview.orientation.value_or(1);
  s.make = preview.make ? preview.make : std::optional<std::string>("FUJIFILM");
  if (preview.model) {
    s.model = preview.model;
  } else {
    const auto name = file.subspan(28, 32);
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    const std::string text = marblewick_base::to_valid_utf8(name.first(static_cast<std::size_t>(end - name.begin())));
    const std::string trimmed{marblewick_base::trim_white_space(text)};
    if (!trimmed.empty()) s.model = trimmed;
  }
  return s;
}

}  // namespace marblewick_raw::raf
