#pragma once
// Swatch exchange files (.ase, "ASEF"): a flat run of blocks holding named
// colour entries, optionally bracketed into named groups. Colour models
// the reader does not know are kept as raw bytes and written back as they
// were.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::ase {

using error::PsdResult;

inline constexpr std::size_t MAX_SWATCHES = 100000;
inline constexpr std::size_t MAX_GROUPS = 10000;
inline constexpr std::size_t MAX_NAME_UNITS = 1024;
// Type and length: the least a block takes.
inline constexpr std::uint64_t MIN_BLOCK_BYTES = 6;

inline constexpr std::uint16_t BLOCK_COLOR = 0x0001;
inline constexpr std::uint16_t BLOCK_GROUP_START = 0xC001;
inline constexpr std::uint16_t BLOCK_GROUP_END = 0xC002;

struct AseColor {
  struct Rgb {
    std::array<float, 3> v;
    bool operator==(const Rgb&) const = default;
  };
  struct Cmyk {
    std::array<float, 4> v;
    bool operator==(const Cmyk&) const = default;
  };
  struct Lab {
    std::array<float, 3> v;
    bool operator==(const Lab&) const = default;
  };
  struct Gray {
    float v;
    bool operator==(const Gray&) const = default;
  };
  struct Other {  // an unknown model code with its value bytes
    std::array<std::uint8_t, 4> model;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Other&) const = default;
  };

  std::variant<Rgb, Cmyk, Lab, Gray, Other> value;

  bool operator==(const AseColor&) const = default;
};

enum class AseColorType : std::uint16_t { Global = 0, Spot = 1, Normal = 2 };

struct AseSwatch {
  std::string name;
  AseColor color;
  AseColorType kind = AseColorType::Normal;
  bool operator==(const AseSwatch&) const = default;
};

struct AseGroup {
  std::string name;
  std::vector<AseSwatch> swatches;
  bool operator==(const AseGroup&) const = default;
};

// A group, or a swatch at the top level.
using AseEntry = std::variant<AseGroup, AseSwatch>;

struct AseFile {
  std::vector<AseEntry> entries;
  bool operator==(const AseFile&) const = default;
};

PsdResult<AseFile> parse(std::span<const std::uint8_t> bytes);
// One colour block's data.
PsdResult<AseSwatch> read_color(io::Reader& r);
// A u16 unit count and the units (the first 1024 kept); an empty reader
// is an empty name.
PsdResult<std::string> read_name(io::Reader& r);
// One big-endian f32; NaN and infinities read as 0.
PsdResult<float> f32_be(io::Reader& r);

PsdResult<io::Bytes> write(const AseFile& file);
void put_name(io::Bytes& out, std::string_view name);
PsdResult<void> put_block(io::Bytes& out, std::uint16_t type, std::span<const std::uint8_t> data);
PsdResult<void> put_color(io::Bytes& out, const AseSwatch& swatch);

}  // namespace marblewick_psd::ase
