#pragma once
// What two colour modes need beyond the mode itself: the colour table of an
// indexed-colour document and the inks of a duotone document, with how the
// inks print a grey tone. The document holds each as an optional field.
// The image-stack mode of smart objects (mode/stack_mode.hpp) has its JSON
// entry points instantiated with this module's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/base/json/fields.hpp"
#include "libs/doc/adjust/curve_point.hpp"
#include "libs/doc/mode/stack_mode.hpp"

namespace marblewick_doc::mode {

// Red, green and blue, 0 to 255.
using TableRgb = std::array<std::uint8_t, 3>;

struct ColorTable {
  std::vector<TableRgb> colors;  // index 0 first
  // The entry shown as transparent; none: no entry is. Not checked
  // against the length of `colors`.
  std::optional<std::uint8_t> transparent;

  bool operator==(const ColorTable&) const = default;

  static constexpr std::string_view json_name = "ColorTable";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("colors", &ColorTable::colors),
        json::optional("transparent", &ColorTable::transparent),
    };
  }
};

struct DuotoneInk {
  std::string name;
  std::array<float, 3> color{};  // red, green, blue, 0 to 1
  // Ink amount (input) to printed density (output), points in ascending
  // order of input; an empty curve prints the amount as it is.
  std::vector<adjust::CurvePoint> curve;

  bool operator==(const DuotoneInk&) const = default;

  // The density this ink prints at `amount` (0 none, 1 full ink): the curve
  // read at the amount clamped to 0..1, clamped to 0..1 in turn. A NaN
  // amount reads as 0, and a NaN reading as density 0.
  float density(float amount) const;

  static constexpr std::string_view json_name = "DuotoneInk";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &DuotoneInk::name),
        json::required("color", &DuotoneInk::color),
        json::required("curve", &DuotoneInk::curve),
    };
  }
};

struct Duotone {
  // First ink first: one for monotone up to four for quadtone, as the mode
  // commands make them; the record sets no limit.
  std::vector<DuotoneInk> inks;
  // The duotone block of the PSD file this came from, kept for PSD export.
  // A few hundred bytes, so it is copied with the record rather than shared.
  std::optional<std::vector<std::uint8_t>> psd_raw;

  bool operator==(const Duotone&) const = default;

  // The screen colour (red, green, blue, 0 to 1) of the document's grey
  // `tone` (0 black, 1 white): white, multiplied ink by ink by the ink's
  // colour in proportion to its density at the ink amount 1 - tone. Without
  // inks every tone is white. A NaN tone counts as black.
  std::array<float, 3> render(float tone) const;

  static constexpr std::string_view json_name = "Duotone";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("inks", &Duotone::inks),
        json::optional("psd_raw", &Duotone::psd_raw),
    };
  }
};

}  // namespace marblewick_doc::mode
