#include "libs/raw/cr2.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "libs/base/num_cast.hpp"
#include "libs/raw/ljpeg.hpp"

namespace marblewick_raw::cr2 {

namespace {

using marblewick_base::checked_mul;

std::unexpected<RawError> malformed(const char* text) { return std::unexpected(RawError::malformed(text)); }

enum class RedRow { First, Second };

std::optional<RedRow> red_row(std::span<const std::uint16_t> s, std::uint64_t raster_w, const sensor::Area& a,
                              double b, double v) {
  std::array<double, 2> d{}, p{}, q{};
  std::array<std::uint64_t, 2> n{};
  const std::uint64_t x_end = std::min(a.x + a.width, raster_w);
  const double lo = 1 + b, hi = b + 0.98 * (v - b);
  for (std::uint64_t r = a.y + (a.y % 2); a.height > 0 && r < a.y + a.height - 1; r += 4) {
    if ((r + 2) * raster_w > s.size()) break;
    for (std::uint64_t c = a.x; c < x_end && c + 1 < raster_w; ++c) {
      const double pv = s[r * raster_w + c], qv = s[(r + 1) * raster_w + c + 1];
      if (pv < lo || pv > hi || qv < lo || qv > hi) continue;
      const std::size_t k = c % 2;
      d[k] += std::abs(pv - qv);
      p[k] += pv - b;
      q[k] += qv - b;
      ++n[k];
    }
  }
  if (n[0] < 256 || n[1] < 256) return std::nullopt;
  std::array<double, 2> dd{}, ii{};
  for (int k = 0; k < 2; ++k) {
    dd[k] = d[k] / static_cast<double>(n[k]);
    ii[k] = std::abs(p[k] - q[k]) / std::max(p[k] + q[k], 1.0);
  }
  if (dd[0] < 0.8 * dd[1] && ii[0] < ii[1]) return RedRow::Second;
  if (dd[1] < 0.8 * dd[0] && ii[1] < ii[0]) return RedRow::First;
  return std::nullopt;
}

std::optional<color::Vec3> as_shot(const tiff::Tiff& t, const tiff::Ifd& note) {
  const tiff::IfdEntry* e = note.find(16385);
  if (!e) return std::nullopt;
  const std::uint64_t size = e->byte_size();
  for (std::uint64_t offset : {63u, 71u, 25u, 34u}) {
    std::array<double, 4> v{};
    bool ok = true;
    for (std::uint64_t i = 0; i < 4 && ok; ++i) {
      const std::uint64_t at = 2 * (offset + i);
      const auto w = at + 2 <= size ? t.u16(e->value_at + at) : std::nullopt;
      if (w) v[i] = *w; else ok = false;
    }
    if (!ok) continue;
    const double g = (v[1] + v[2]) / 2;
    if (!(g >= 256 && g < 16384) || std::abs(v[1] - v[2]) > 0.05 * g) continue;
    const double r = v[0] / g, bl = v[3] / g;
    if (r < 0.25 || r >= 8 || bl < 0.25 || bl >= 8) continue;
    return color::Vec3{r, 1, bl};
  }
  return std::nullopt;
}

}  // namespace

float clip_level(std::span<const std::uint16_t> samples, std::uint32_t precision) {
  const float fallback = static_cast<float>((1u << std::min<std::uint32_t>(precision, 16)) - 1);
  const std::uint64_t n = samples.size();
  if (n == 0) return fallback;
  const std::uint64_t step = std::max<std::uint64_t>(1, n / 2000000);
  std::uint32_t m = 0;
  for (std::uint64_t i = 0; i < n; i += step) m = std::max<std::uint32_t>(m, samples[i]);
  if (m == 0) return fallback;
  std::uint64_t count = 0;
  for (std::uint64_t i = 0; i < n; i += step) count += samples[i] + m / 256 >= m;
  const std::uint64_t looked = (n + step - 1) / step;
  if (count * 2000 >= looked) return static_cast<float>(m) * 0.995f;
  return fallback;
}

std::optional<std::array<float, 4>> masked_black(std::span<const std::uint16_t> s, std::uint64_t raster_w,
                                                 std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h) {
  if (w < 2 || h < 2) return std::nullopt;
  std::array<std::uint64_t, 4> sum{}, count{};
  for (std::uint64_t r = y; r < y + h; ++r) {
    for (std::uint64_t c = x; c < x + w; ++c) {
      const auto i = checked_mul(r, raster_w);
      if (!i || *i + c >= s.size()) return std::nullopt;
      const std::size_t cell = (r % 2) * 2 + c % 2;
      sum[cell] += s[*i + c];
      ++count[cell];
    }
  }
  std::array<float, 4> out{};
  for (int k = 0; k < 4; ++k) {
    if (count[k] == 0) return std::nullopt;
    out[k] = static_cast<float>(sum[k]) / static_cast<float>(count[k]);
  }
  return out;
}

sensor::BlackLevels realign_black(sensor::BlackLevels black, std::uint64_t x, std::uint64_t y) {
  if (black.pattern.size() != 4 || black.repeat_rows != 2 || black.repeat_cols != 2) return black;
  const std::size_t c = (y % 2) * 2 + (x % 2);
  const auto old = black.pattern;
  for (std::size_t k = 0; k < 4; ++k) black.pattern[k] = old[c ^ k];
  return black;
}

std::expected<sensor::Sensor, RawError> decode(const tiff::Tiff& t, const Limits& limits) {
  const auto ifds = t.all_ifds();
  const auto ifd0 = t.ifd_at(t.first_ifd);
  if (!ifd0) return malformed("CR2 has no IFD0");
  const std::uint64_t raw_offset = t.data.size() >= 16 ? t.u32(12).value_or(0) : 0;
  const auto raw = t.ifd_at(raw_offset);
  if (!raw) return malformed("CR2 raw IFD is missing");
  const tiff::IfdEntry* offset_entry = raw->find(273);
  const auto offset = offset_entry ? t.uint(*offset_entry, 0) : std::nullopt;
  if (!offset) return malformed("CR2 raw data offset missing");
  if (*offset > t.data.size()) return malformed("CR2 raw data lies outside the file");
  const tiff::IfdEntry* length_entry = raw->find(279);
  const std::uint64_t rest = t.data.size() - *offset;
  const std::uint64_t length = std::min<std::uint64_t>(length_entry ? t.uint(*length_entry, 0).value_or(rest) : rest, rest);
  const auto stream = t.data.subspan(static_cast<std::size_t>(*offset), static_cast<std::size_t>(length));

  const auto frame = ljpeg::parse(stream);
  if (!frame) {
    if (frame.error().kind() == RawError::Kind::Unsupported &&
        frame.error().text().find("subsampled") != std::string::npos) {
      return std::unexpected(RawError::unsupported("Canon sRAW / mRAW"));
    }
    return std::unexpected(frame.error());
  }
  // Each factor is at most 65535 (components 4): no overflow here, but the
  // check stays for the stated error.
  const auto total = checked_mul(std::uint64_t{frame->width} * frame->height, frame->components);
  if (!total) return malformed("CR2 frame too large");
  std::vector<std::uint64_t> slices;
  std::uint64_t width = 0;
  const tiff::IfdEntry* slice_entry = raw->find(50752);
  const auto sv = slice_entry ? t.uints(*slice_entry) : std::vector<std::uint32_t>{};
  if (sv.size() == 3 && sv[0] < 64 && sv[1] != 0 && sv[2] != 0) {
    slices.assign(sv[0], sv[1]);
    slices.push_back(sv[2]);
    width = std::uint64_t{sv[0]} * sv[1] + sv[2];
  } else {
    width = std::uint64_t{frame->width} * frame->components;
    slices = {width};
  }
  if (width == 0 || *total % width != 0) return malformed("CR2 slices do not match the JPEG frame");
  const std::uint64_t height = *total / width;
  if (auto ok = limits.check(width, height, 2); !ok) return std::unexpected(ok.error());
  if (auto ok = admit_memory(*total * 4); !ok) return std::unexpected(ok.error());
  auto decoded = ljpeg::decode(stream, *total);
  if (!decoded) return std::unexpected(decoded.error());

  sensor::Sensor s;
  s.format = sensor::RawFormat::Cr2;
  s.width = width;
  s.height = height;
  s.samples.assign(static_cast<std::size_t>(width * height), 0);
  std::uint64_t from = 0, left = 0;
  for (std::uint64_t sw : slices) {
    for (std::uint64_t r = 0; r < height; ++r) {
      if (decoded->samples.size() - from < sw) return malformed("CR2 slice data is short");
      std::copy_n(decoded->samples.begin() + static_cast<std::ptrdiff_t>(from), sw,
                  s.samples.begin() + static_cast<std::ptrdiff_t>(r * width + left));
      from += sw;
    }
    left += sw;
  }

  std::optional<tiff::Ifd> note;
  for (const tiff::Ifd& ifd : ifds) {
    if (const tiff::IfdEntry* e = ifd.find(37500)) {
      note = t.ifd_at(e->value_at);
      break;
    }
  }
  s.active_area = {0, 0, width, height};
  std::uint64_t masked_left = 0;
  if (note) {
    if (const tiff::IfdEntry* e = note->find(224)) {
      const auto v = t.uints(*e);
      if (v.size() >= 9 && v[7] > v[5] && v[8] > v[6]) {
        const std::uint64_t l = v[5], top = v[6];
        const std::uint64_t r = std::min<std::uint64_t>(width, std::uint64_t{v[7]} + 1);
        const std::uint64_t b = std::min<std::uint64_t>(height, std::uint64_t{v[8]} + 1);
        const sensor::Area area{l, top, r > l ? r - l : 0, b > top ? b - top : 0};
        if (area.width != 0 && area.height != 0) {
          s.active_area = area;
          masked_left = l;
        }
      }
    }
  }
  s.crop = s.active_area;
  std::optional<std::array<float, 4>> black;
  if (masked_left >= 16) {
    black = masked_black(s.samples, width, 4, s.active_area.y, masked_left / 2 - 4, s.active_area.height);
  }
  if (black) {
    s.black = {{(*black)[0], (*black)[1], (*black)[2], (*black)[3]}, {}, {}, 2, 2};
  } else {
    s.black = sensor::BlackLevels::uniform(0);
    s.notes.push_back("no masked sensor area; black level assumed to be 0");
  }
  const float white = clip_level(s.samples, frame->precision);
  s.white = {white, white, white};
  double mean = 0;
  for (float v : s.black.pattern) mean += v;
  mean /= static_cast<double>(std::max<std::size_t>(s.black.pattern.size(), 1));
  const auto phase = red_row(s.samples, width, s.active_area, mean, white);
  bool gbrg = phase == RedRow::Second;
  if (!phase) {
    static constexpr std::uint32_t kGbrgModels[] = {2147484184u, 2147484240u, 2147484272u, 2147484294u, 2147484455u};
    std::optional<std::uint32_t> model;
    if (note) {
      if (const tiff::IfdEntry* e = note->find(16)) model = t.uint(*e, 0);
    }
    gbrg = model && std::find(std::begin(kGbrgModels), std::end(kGbrgModels), *model) != std::end(kGbrgModels);
    if (!gbrg) s.notes.push_back("CR2 colour filter phase could not be measured; assumed red/green in the first row");
  }
  s.cfa = *sensor::Cfa::bayer(gbrg ? "GBRG" : "RGGB");
  if (note) s.camera_multipliers = as_shot(t, *note);
  s.black = realign_black(std::move(s.black), s.active_area.x, s.active_area.y);
  s.make = t.tag_ascii(ifd0->entries, 271);
  s.model = t.tag_ascii(ifd0->entries, 272);
  const tiff::IfdEntry* o = ifd0->find(274);
  const auto orientation = o ? t.uint(*o, 0) : std::nullopt;
  s.orientation = orientation && *orientation >= 1 && *orientation <= 8 ? static_cast<std::uint16_t>(*orientation) : 1;
  return s;
}

}  // namespace marblewick_raw::cr2
