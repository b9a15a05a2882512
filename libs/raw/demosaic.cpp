#include "libs/raw/demosaic.hpp"

#include <algorithm>
#include <string>

#include "libs/raw/sensor/record.hpp"

namespace marblewick_raw::demosaic {

std::string_view id(Demosaic method) {
  switch (method) {
    case Demosaic::Bilinear: return "bilinear";
    case Demosaic::MalvarHeCutler: return "mhc";
    case Demosaic::Ahd: return "ahd";
  }
  return "ahd";
}

std::optional<Demosaic> from_id(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "bilinear" || lower == "fast") return Demosaic::Bilinear;
  if (lower == "mhc" || lower == "malvar") return Demosaic::MalvarHeCutler;
  if (lower == "ahd" || lower == "best") return Demosaic::Ahd;
  return std::nullopt;
}

Pattern Pattern::of(const sensor::Cfa& cfa, std::size_t x, std::size_t y) {
  Pattern p;
  p.width = cfa.width == 0 ? 1 : std::min<std::size_t>(cfa.width, 16);
  p.height = cfa.height == 0 ? 1 : std::min<std::size_t>(cfa.height, 16);
  p.cells.reserve(p.width * p.height);
  for (std::size_t i = 0; i < p.height; ++i) {
    for (std::size_t j = 0; j < p.width; ++j) {
      p.cells.push_back(std::min<std::uint8_t>(cfa.color_at(x + j, y + i), 2));
    }
  }
  return p;
}

}  // namespace marblewick_raw::demosaic
