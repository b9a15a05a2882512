#pragma once
// Gradient files (.grd, "8BGR" version 5): named gradients with colour and
// transparency stops inside one versioned descriptor. Reading accepts five
// colour models and the foreground and background placeholders and brings
// every number into its range; writing stores RGB stops only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::grd {

using error::PsdResult;

inline constexpr std::uint16_t GRD_VERSION = 5;
inline constexpr std::size_t MAX_GRADIENTS = 10000;
inline constexpr std::size_t MAX_STOPS = 1000;

struct GrdColor {
  struct Rgb {  // each 0..1
    float red, green, blue;
    bool operator==(const Rgb&) const = default;
  };
  struct Hsb {  // hue in degrees, saturation and brightness 0..1
    float hue, saturation, brightness;
    bool operator==(const Hsb&) const = default;
  };
  struct Cmyk {  // each 0..1
    float cyan, magenta, yellow, black;
    bool operator==(const Cmyk&) const = default;
  };
  struct Lab {  // L 0..100, a and b -128..127
    float l, a, b;
    bool operator==(const Lab&) const = default;
  };
  struct Gray {  // 0..1
    float gray;
    bool operator==(const Gray&) const = default;
  };
  struct Foreground {
    bool operator==(const Foreground&) const = default;
  };
  struct Background {
    bool operator==(const Background&) const = default;
  };

  std::variant<Rgb, Hsb, Cmyk, Lab, Gray, Foreground, Background> value;

  bool operator==(const GrdColor&) const = default;
};

struct GrdStop {
  GrdColor color;
  float location = 0;  // 0..1
  float midpoint = 0.5f;  // 0..1
  bool operator==(const GrdStop&) const = default;
};

struct GrdTransparencyStop {
  float location = 0;
  float opacity = 1;
  float midpoint = 0.5f;
  bool operator==(const GrdTransparencyStop&) const = default;
};

struct GrdGradient {
  std::string name;
  bool noise = false;  // colour noise ("ClNs") rather than custom stops
  std::vector<GrdStop> stops;
  std::vector<GrdTransparencyStop> transparency;
  bool operator==(const GrdGradient&) const = default;
};

PsdResult<std::vector<GrdGradient>> parse(std::span<const std::uint8_t> bytes);
io::Bytes write(std::span<const GrdGradient> gradients);

// The number under the first item with `key` as f32: a double or unit
// float (NaN as 0) or an integer; any other kind, or none, is 0. Clamped
// to the finite range of f32.
float f(std::span<const std::pair<descriptor::Id, descriptor::Value>> items, std::string_view key);

}  // namespace marblewick_psd::grd
