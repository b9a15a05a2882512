#pragma once
// Colour swatch files (.aco): a version 1 section of colours and, after it
// or alone, a version 2 section with names. Colours keep their stored
// 16-bit words, except that CMYK is turned into ink amounts.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::aco {

using error::PsdResult;

inline constexpr std::size_t MAX_SWATCHES = 65535;
// Stored names keep this many units; written names are cut to it.
inline constexpr std::size_t MAX_NAME_UNITS = 1024;

struct AcoColor {
  struct Rgb {  // code 0
    std::uint16_t red, green, blue;
    bool operator==(const Rgb&) const = default;
  };
  struct Hsb {  // code 1
    std::uint16_t hue, saturation, brightness;
    bool operator==(const Hsb&) const = default;
  };
  struct Cmyk {  // code 2; ink amounts, 65535 minus the stored words
    std::uint16_t cyan, magenta, yellow, black;
    bool operator==(const Cmyk&) const = default;
  };
  struct Lab {  // code 7; a and b are signed hundredths as stored
    std::uint16_t l, a, b;
    bool operator==(const Lab&) const = default;
  };
  struct Gray {  // code 8
    std::uint16_t gray;
    bool operator==(const Gray&) const = default;
  };
  struct Other {  // any other code, kept whole
    std::uint16_t code;
    std::array<std::uint16_t, 4> words;
    bool operator==(const Other&) const = default;
  };

  std::variant<Rgb, Hsb, Cmyk, Lab, Gray, Other> value;

  bool operator==(const AcoColor&) const = default;
};

struct AcoSwatch {
  std::string name;  // empty when the file has no names
  AcoColor color;
  bool operator==(const AcoSwatch&) const = default;
};

// The swatches and whether they came from a named (version 2) section.
PsdResult<std::pair<std::vector<AcoSwatch>, bool>> parse(std::span<const std::uint8_t> bytes);

// One section body after its version word.
PsdResult<std::vector<AcoSwatch>> read_section(io::Reader& r, bool named);

// The bytes the file's sections cover, or nothing when they are not a
// complete swatch file structure.
std::optional<std::uint64_t> sections_len(std::span<const std::uint8_t> bytes);

// A version 1 section followed by a version 2 section with the names.
PsdResult<io::Bytes> write(std::span<const AcoSwatch> swatches);

}  // namespace marblewick_psd::aco
