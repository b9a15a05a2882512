#include "libs/raw/sensor/record.hpp"

namespace marblewick_raw::sensor {

std::string_view label(RawFormat format) {
  switch (format) {
    case RawFormat::Dng: return "DNG";
    case RawFormat::Cr2: return "CR2";
    case RawFormat::Cr3: return "CR3";
    case RawFormat::Nef: return "NEF";
    case RawFormat::Arw: return "ARW";
    case RawFormat::Pef: return "PEF";
    case RawFormat::Orf: return "ORF";
    case RawFormat::Rw2: return "RW2";
    case RawFormat::Raf: return "RAF";
    case RawFormat::TiffEp: return "TIFF/EP raw";
  }
  return kUnidentifiedLabel;
}

std::optional<Cfa> Cfa::bayer(std::string_view letters) {
  if (letters.size() != 4) return std::nullopt;
  Cfa cfa;
  cfa.width = cfa.height = 2;
  for (char c : letters) {
    switch (c) {
      case 'R': cfa.colors.push_back(kRed); break;
      case 'G': cfa.colors.push_back(kGreen); break;
      case 'B': cfa.colors.push_back(kBlue); break;
      default: return std::nullopt;
    }
  }
  return cfa;
}

std::uint8_t Cfa::color_at(std::size_t x, std::size_t y) const {
  if (width == 0 || height == 0) return kGreen;
  // (x - origin) mod n on non-negative values.
  const auto wrap = [](std::size_t v, std::size_t origin, std::size_t n) {
    const std::size_t a = v % n, b = origin % n;
    return a >= b ? a - b : a + n - b;
  };
  const std::size_t cx = wrap(x, origin_x, width);
  const std::size_t cy = wrap(y, origin_y, height);
  const std::size_t i = cx + width * cy;
  return i < colors.size() ? colors[i] : kGreen;
}

std::array<std::uint8_t, 4> Cfa::phase(std::size_t x, std::size_t y) const {
  return {color_at(x, y), color_at(x + 1, y), color_at(x, y + 1), color_at(x + 1, y + 1)};
}

bool Cfa::is_bayer() const {
  if (width < 1 || width > 16 || height < 1 || height > 16) return false;
  const auto p = phase(origin_x % width, origin_y % height);
  for (std::size_t i = 0; i < height; ++i) {
    for (std::size_t j = 0; j < width; ++j) {
      const std::size_t k = j + width * i;
      const std::uint8_t cell = k < colors.size() ? colors[k] : kGreen;
      if (cell != p[2 * (i % 2) + (j % 2)]) return false;
    }
  }
  const auto red_blue = [](std::uint8_t a, std::uint8_t b) {
    return a != kGreen && b != kGreen && a + b == 2;
  };
  return (p[0] == kGreen && p[3] == kGreen && red_blue(p[1], p[2])) ||
         (p[1] == kGreen && p[2] == kGreen && red_blue(p[0], p[3]));
}

bool Cfa::is_valid_for(std::size_t samples_per_pixel) const {
  if (samples_per_pixel != 1) return false;
  if (width < 1 || width > 16 || height < 1 || height > 16) return false;
  if (colors.size() != width * height) return false;
  for (std::uint8_t c : colors) {
    if (c > 2) return false;
  }
  return true;
}

char color_letter(std::uint8_t color) {
  return color == kRed ? 'R' : color == kGreen ? 'G' : 'B';
}

std::string phase_label(const std::array<std::uint8_t, 4>& phase) {
  std::string s;
  for (std::uint8_t c : phase) s += color_letter(c);
  return s;
}

float BlackLevels::at(std::size_t x, std::size_t y, std::size_t s, std::size_t samples_per_pixel,
                      std::size_t ax, std::size_t ay) const {
  const std::size_t c = x >= ax ? x - ax : 0;
  const std::size_t r = y >= ay ? y - ay : 0;
  const std::size_t rows = repeat_rows == 0 ? 1 : repeat_rows;
  const std::size_t cols = repeat_cols == 0 ? 1 : repeat_cols;
  const std::size_t cell = cols * (r % rows) + (c % cols);
  float v = 0;
  if (!pattern.empty()) {
    // cell < 256 and samples per pixel is small: no overflow in practice,
    // but a product past the list falls back to the first entry.
    const std::size_t i = cell * samples_per_pixel + s;
    v = i < pattern.size() ? pattern[i] : pattern[0];
  }
  if (c < per_column.size()) v += per_column[c];
  if (r < per_row.size()) v += per_row[r];
  return v;
}

}  // namespace marblewick_raw::sensor
