#include "libs/raw/dng.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "libs/base/num_cast.hpp"
#include "libs/raw/opcodes.hpp"
#include "libs/raw/sensor/plane.hpp"

namespace marblewick_raw::dng {

namespace {

using marblewick_base::checked_add;
using sensor::Area;

enum Tag : std::uint16_t {
  NewSubFileType = 254, ImageWidth = 256, ImageLength = 257, Photometric = 262, Make = 271, Model = 272,
  Orientation = 274, CfaRepeatPatternDim = 33421, CfaPattern = 33422, UniqueCameraModel = 50708,
  CfaPlaneColor = 50710, CfaLayout = 50711, LinearizationTable = 50712, BlackLevelRepeatDim = 50713,
  BlackLevel = 50714, BlackLevelDeltaH = 50715, BlackLevelDeltaV = 50716, WhiteLevel = 50717,
  DefaultScale = 50718, DefaultCropOrigin = 50719, DefaultCropSize = 50720, ColorMatrix1 = 50721,
  ColorMatrix2 = 50722, CameraCalibration1 = 50723, CameraCalibration2 = 50724, AnalogBalance = 50727,
  AsShotNeutral = 50728, AsShotWhiteXY = 50729, BaselineExposure = 50730, CalibrationIlluminant1 = 50778,
  CalibrationIlluminant2 = 50779, ActiveArea = 50829, ForwardMatrix1 = 50964, ForwardMatrix2 = 50965,
  OpcodeList1 = 51008, OpcodeList2 = 51009, OpcodeList3 = 51022, BaselineExposureOffset = 51109,
  ProfileGainTableMap = 52525,
};

constexpr std::uint32_t kCfa = 32803, kLinearRaw = 34892;

std::unexpected<RawError> malformed(std::string text) { return std::unexpected(RawError::malformed(std::move(text))); }
std::unexpected<RawError> unsupported(std::string text) {
  return std::unexpected(RawError::unsupported(std::move(text)));
}

std::optional<std::uint32_t> first_uint(const tiff::Tiff& t, std::span<const tiff::IfdEntry> e, std::uint16_t tag) {
  const tiff::IfdEntry* entry = tiff::find_tag(e, tag);
  return entry ? t.uint(*entry, 0) : std::nullopt;
}

std::vector<std::uint32_t> uints(const tiff::Tiff& t, std::span<const tiff::IfdEntry> e, std::uint16_t tag) {
  const tiff::IfdEntry* entry = tiff::find_tag(e, tag);
  return entry ? t.uints(*entry) : std::vector<std::uint32_t>{};
}

// The raw IFD: the largest candidate, the later one among equal areas.
std::optional<tiff::Ifd> raw_ifd(const tiff::Tiff& t) {
  std::optional<tiff::Ifd> chosen;
  std::uint64_t chosen_area = 0;
  for (tiff::Ifd& ifd : t.all_ifds()) {
    if (first_uint(t, ifd.entries, NewSubFileType).value_or(0) != 0) continue;
    const auto photometric = first_uint(t, ifd.entries, Photometric);
    if (photometric != kCfa && photometric != kLinearRaw) continue;
    const std::uint64_t area = std::uint64_t{first_uint(t, ifd.entries, ImageWidth).value_or(0)} *
                               first_uint(t, ifd.entries, ImageLength).value_or(0);
    if (!chosen || area >= chosen_area) {
      chosen = std::move(ifd);
      chosen_area = area;
    }
  }
  return chosen;
}

Area active_area(const tiff::Tiff& t, std::span<const tiff::IfdEntry> raw, std::uint64_t w, std::uint64_t h) {
  const auto v = uints(t, raw, ActiveArea);
  if (v.size() == 4 && v[2] > v[0] && v[3] > v[1]) {
    const std::uint64_t top = v[0], left = v[1], bottom = v[2], right = v[3];
    const std::uint64_t right_in = std::min(right, w), bottom_in = std::min(bottom, h);
    return {left, top, right_in > left ? right_in - left : 0, bottom_in > top ? bottom_in - top : 0};
  }
  return {0, 0, w, h};
}

std::string list_text(const std::vector<std::uint32_t>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s + "]";
}

std::expected<sensor::Cfa, RawError> cfa(const tiff::Tiff& t, std::span<const tiff::IfdEntry> raw, const Area& active) {
  std::uint64_t rows = 2, cols = 2;
  if (const auto dim = uints(t, raw, CfaRepeatPatternDim); dim.size() == 2) {
    rows = dim[0];
    cols = dim[1];
  }
  const auto pattern = uints(t, raw, CfaPattern);
  if (rows < 1 || rows > 16 || cols < 1 || cols > 16 || pattern.size() != rows * cols) {
    return malformed("bad CFA pattern");
  }
  if (const auto planes = uints(t, raw, CfaPlaneColor); !planes.empty() && planes != std::vector<std::uint32_t>{0, 1, 2}) {
    return unsupported(fmt::format("CFA plane colours {} (only red, green, blue)", list_text(planes)));
  }
  if (const auto layout = first_uint(t, raw, CfaLayout); layout && *layout != 1) {
    return unsupported("non-rectangular CFA layout");
  }
  sensor::Cfa c;
  for (std::uint32_t v : pattern) {
    if (v > 2) return unsupported("CFA colours other than red, green and blue");
    c.colors.push_back(static_cast<std::uint8_t>(v));
  }
  c.width = static_cast<std::size_t>(cols);
  c.height = static_cast<std::size_t>(rows);
  c.origin_x = static_cast<std::size_t>(active.x);
  c.origin_y = static_cast<std::size_t>(active.y);
  if (!c.is_bayer()) return unsupported(fmt::format("{}x{} non-Bayer CFA (e.g. X-Trans)", rows, cols));
  return c;
}

// The default crop inside the active area, or the active area with a note.
std::expected<Area, RawError> default_crop(const tiff::Tiff& t, std::span<const tiff::IfdEntry> raw,
                                           const Area& active, std::uint64_t w, std::uint64_t h,
                                           std::vector<std::string>& notes) {
  const tiff::IfdEntry* origin_entry = tiff::find_tag(raw, DefaultCropOrigin);
  const tiff::IfdEntry* size_entry = tiff::find_tag(raw, DefaultCropSize);
  if (!origin_entry && !size_entry) return active;
  std::vector<double> origin = {0, 0}, size = {static_cast<double>(w), static_cast<double>(h)};
  if (origin_entry) origin = t.tag_floats(raw, DefaultCropOrigin);
  if (size_entry) size = t.tag_floats(raw, DefaultCropSize);
  if (origin.size() != 2 || size.size() != 2) {
    notes.push_back("incomplete DNG default crop; active area used");
    return active;
  }
  std::uint64_t v[4];
  const double in[4] = {origin[0], origin[1], size[0], size[1]};
  for (int i = 0; i < 4; ++i) {
    auto r = crop_value(in[i], i < 2 ? "DefaultCropOrigin" : "DefaultCropSize");
    if (!r) return std::unexpected(r.error());
    v[i] = *r;
  }
  const auto right = checked_add(active.x, active.width);
  if (!right) return malformed("DNG active-area right edge overflow");
  const auto bottom = checked_add(active.y, active.height);
  if (!bottom) return malformed("DNG active-area bottom edge overflow");
  const auto x = checked_add(active.x, v[0]), y = checked_add(active.y, v[1]);
  const auto x_end = x ? checked_add(*x, v[2]) : std::nullopt;
  const auto y_end = y ? checked_add(*y, v[3]) : std::nullopt;
  if (x_end && y_end && *x >= active.x && *y >= active.y && *x_end <= *right && *y_end <= *bottom && v[2] != 0 &&
      v[3] != 0) {
    return Area{*x, *y, v[2], v[3]};
  }
  notes.push_back("out-of-range or empty DNG default crop; active area used");
  return active;
}

void opcode_lists(const tiff::Tiff& t, std::span<const tiff::IfdEntry> raw, sensor::Sensor& s) {
  const std::pair<int, std::uint16_t> lists[] = {{1, OpcodeList1}, {2, OpcodeList2}, {3, OpcodeList3}};
  for (const auto& [number, tag] : lists) {
    const tiff::IfdEntry* e = tiff::find_tag(raw, tag);
    if (!e) continue;
    const auto bytes = t.raw(*e);
    if (!bytes) continue;
    opcodes::OpcodeList list = opcodes::read_list(*bytes);
    if (number == 2) {
      s.gain_maps = std::move(list.gain_maps);
    } else if (!list.gain_maps.empty()) {
      s.notes.push_back(fmt::format("DNG OpcodeList{}: GainMap is not applied", number));
    }
    if (!list.not_applied.empty()) {
      std::string names;
      for (std::size_t i = 0; i < list.not_applied.size(); ++i) names += (i ? ", " : "") + list.not_applied[i];
      s.notes.push_back(fmt::format("DNG OpcodeList{}: {} not applied", number, names));
    }
  }
}

void levels(const tiff::Tiff& t, std::span<const tiff::IfdEntry> raw, std::uint32_t bits, const Area& active,
            sensor::Sensor& s) {
  float default_white = static_cast<float>((1u << bits) - 1);
  if (const tiff::IfdEntry* e = tiff::find_tag(raw, LinearizationTable)) {
    const auto table = t.uints(*e);
    if (!table.empty() && e->count <= 65536) {
      std::vector<std::uint16_t> lin;
      lin.reserve(table.size());
      for (std::uint32_t v : table) lin.push_back(static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 65535)));
      default_white = *std::max_element(lin.begin(), lin.end());
      s.linearization = std::move(lin);
    }
  }
  const auto white = t.tag_floats(raw, WhiteLevel);
  for (std::size_t i = 0; i < 3; ++i) {
    float v = default_white;
    if (!white.empty()) {
      const float w = static_cast<float>(white.size() > i ? white[i] : white[0]);
      if (w > 0) v = w;
    }
    s.white[i] = v;
  }
  std::uint64_t rows = 1, cols = 1;
  if (const auto dim = uints(t, raw, BlackLevelRepeatDim);
      dim.size() == 2 && dim[0] >= 1 && dim[0] <= 16 && dim[1] >= 1 && dim[1] <= 16) {
    rows = dim[0];
    cols = dim[1];
  }
  const auto black = t.tag_floats(raw, BlackLevel);
  if (black.size() == rows * cols * s.samples_per_pixel) {
    s.black = {std::vector<float>(black.begin(), black.end()), {}, {}, static_cast<std::size_t>(rows),
               static_cast<std::size_t>(cols)};
  } else {
    s.black = sensor::BlackLevels::uniform(black.empty() ? 0.0f : static_cast<float>(black[0]));
  }
  if (const auto h = t.tag_floats(raw, BlackLevelDeltaH); !h.empty() && h.size() == active.width) {
    s.black.per_column.assign(h.begin(), h.end());
  }
  if (const auto v = t.tag_floats(raw, BlackLevelDeltaV); !v.empty() && v.size() == active.height) {
    s.black.per_row.assign(v.begin(), v.end());
  }
}

}  // namespace

std::expected<std::uint64_t, RawError> crop_value(double value, std::string_view name) {
  if (!std::isfinite(value) || value < 0) return malformed(fmt::format("invalid DNG {}", name));
  const double r = std::round(value);
  if (r >= 18446744073709551616.0) return malformed(fmt::format("DNG {} is not representable", name));
  return static_cast<std::uint64_t>(r);
}

std::optional<color::Mat3> matrix(const tiff::Tiff& t, std::span<const tiff::IfdEntry> entries, std::uint16_t tag) {
  const auto v = t.tag_floats(entries, tag);
  if (v.size() != 9) return std::nullopt;
  color::Mat3 m;
  std::copy(v.begin(), v.end(), m.begin());
  return m;
}

color::ColorInfo color_info(const tiff::Tiff& t, std::span<const tiff::IfdEntry> ifd0) {
  color::ColorInfo info;
  const auto positive3 = [&](std::uint16_t tag) -> std::optional<color::Vec3> {
    const auto v = t.tag_floats(ifd0, tag);
    if (v.size() != 3) return std::nullopt;
    for (double x : v) {
      if (!(x > 0)) return std::nullopt;
    }
    return color::Vec3{v[0], v[1], v[2]};
  };
  info.analog_balance = positive3(AnalogBalance);
  info.as_shot_neutral = positive3(AsShotNeutral);
  if (const auto xy = t.tag_floats(ifd0, AsShotWhiteXY);
      xy.size() == 2 && xy[0] > 0 && xy[0] < 1 && xy[1] > 0 && xy[1] < 1) {
    info.as_shot_white_xy = color::Xy{xy[0], xy[1]};
  }
  const struct {
    std::uint16_t color, illuminant, forward, calibration;
    int slot;
  } slots[] = {{ColorMatrix1, CalibrationIlluminant1, ForwardMatrix1, CameraCalibration1, 1},
               {ColorMatrix2, CalibrationIlluminant2, ForwardMatrix2, CameraCalibration2, 2}};
  for (const auto& slot : slots) {
    const auto cm = matrix(t, ifd0, slot.color);
    if (!cm || !color::invert(*cm)) continue;
    color::Calibration c;
    c.color_matrix = *cm;
    c.temperature = color::illuminant_temperature(first_uint(t, ifd0, slot.illuminant), slot.slot);
    if (auto fm = matrix(t, ifd0, slot.forward); fm && color::invert(*fm)) c.forward_matrix = fm;
    if (auto cc = matrix(t, ifd0, slot.calibration); cc && color::invert(*cc)) c.camera_calibration = *cc;
    info.calibrations.push_back(c);
  }
  if (info.calibrations.size() == 2) {
    auto& cal = info.calibrations;
    // Total order on doubles: only a strictly smaller second moves up.
    if (std::strong_order(cal[1].temperature, cal[0].temperature) < 0) std::swap(cal[0], cal[1]);
    if (cal[0].forward_matrix.has_value() != cal[1].forward_matrix.has_value()) {
      cal[0].forward_matrix.reset();
      cal[1].forward_matrix.reset();
    }
  }
  return info;
}

std::expected<sensor::Sensor, RawError> decode(const tiff::Tiff& t, const Limits& limits) {
  const auto ifd0 = t.ifd_at(t.first_ifd);
  if (!ifd0) return malformed("DNG has no IFD0");
  const auto raw_ifd_found = raw_ifd(t);
  if (!raw_ifd_found) return malformed("DNG has no raw image");
  const std::vector<tiff::IfdEntry> raw = raw_ifd_found->entries;

  auto plane = sensor::read_plane(t, raw, limits, false);
  if (!plane) return std::unexpected(plane.error());
  const bool is_cfa = first_uint(t, raw, Photometric) == kCfa;
  if (is_cfa && plane->samples_per_pixel != 1) {
    return unsupported(fmt::format("CFA data with {} samples per pixel", plane->samples_per_pixel));
  }
  if (!is_cfa && plane->samples_per_pixel != 1 && plane->samples_per_pixel != 3) {
    return unsupported(fmt::format("LinearRaw data with {} samples per pixel", plane->samples_per_pixel));
  }

  sensor::Sensor s;
  s.format = sensor::RawFormat::Dng;
  s.width = plane->width;
  s.height = plane->height;
  s.samples_per_pixel = plane->samples_per_pixel;
  s.active_area = active_area(t, raw, s.width, s.height);
  if (s.active_area.width == 0 || s.active_area.height == 0) return malformed("empty active area");
  if (is_cfa) {
    auto c = cfa(t, raw, s.active_area);
    if (!c) return std::unexpected(c.error());
    s.cfa = std::move(*c);
  }
  auto crop = default_crop(t, raw, s.active_area, s.width, s.height, s.notes);
  if (!crop) return std::unexpected(crop.error());
  s.crop = *crop;
  if (const auto scale = t.tag_floats(raw, DefaultScale); scale.size() == 2 && std::abs(scale[0] - scale[1]) > 1e-6) {
    s.notes.push_back("non-square pixels (DefaultScale) are not resampled");
  }
  opcode_lists(t, raw, s);
  if (tiff::find_tag(ifd0->entries, ProfileGainTableMap) || tiff::find_tag(raw, ProfileGainTableMap)) {
    s.notes.push_back("DNG ProfileGainTableMap (local tone mapping) is not applied");
  }
  levels(t, raw, plane->bits_per_sample, s.active_area, s);
  s.color = color_info(t, ifd0->entries);
  if (s.color.calibrations.empty() && (is_cfa || s.samples_per_pixel > 1)) {
    s.notes.push_back("the DNG has no colour matrix; colours are approximate");
  }
  const auto baseline = t.tag_floats(ifd0->entries, BaselineExposure);
  const auto offset = t.tag_floats(raw, BaselineExposureOffset);
  const double ev = (baseline.empty() ? 0.0 : baseline[0]) + (offset.empty() ? 0.0 : offset[0]);
  s.baseline_exposure = std::isfinite(ev) ? std::clamp(ev, -10.0, 10.0) : 0.0;
  s.make = t.tag_ascii(ifd0->entries, Make);
  s.model = t.tag_ascii(ifd0->entries, UniqueCameraModel);
  if (!s.model) s.model = t.tag_ascii(ifd0->entries, Model);
  const auto orientation = first_uint(t, ifd0->entries, Orientation);
  s.orientation = orientation && *orientation >= 1 && *orientation <= 8 ? static_cast<std::uint16_t>(*orientation) : 1;
  s.samples = std::move(plane->samples);
  return s;
}

}  // namespace marblewick_raw::dng
