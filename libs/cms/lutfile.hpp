#pragma once
// Colour lookup table files: ".cube" (read and written), ".3dl" and ".look"
// (read), identity tables and the built-in looks. Every table is an RGB-to-RGB
// grid; callers evaluate it themselves. All functions are pure and may run on
// any thread.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_cms::lutfile {

// The one error of this module: a finished English text, shown unchanged.
struct LutError {
  std::string message;

  std::string to_string() const { return message; }
  bool operator==(const LutError&) const = default;
};

struct LutFile {
  std::string title;  // empty when the file gives none
  // Three numbers (r, g, b) per grid point; point (ri, gi, bi) starts at
  // 3 * (ri + size * (gi + size * bi)): red fastest, blue slowest.
  std::vector<float> table;
  std::uint64_t size = 0;  // grid points per axis
  // Input values of the first and last grid point on the r, g, b axes.
  std::array<float, 3> domain_min{0.0f, 0.0f, 0.0f};
  std::array<float, 3> domain_max{1.0f, 1.0f, 1.0f};

  // Title "Identity", default domain. The size is not validated (0 gives an
  // empty table).
  static LutFile identity(std::uint64_t size);

  // Returns the table unchanged when 2 <= size <= 129, it holds exactly
  // 3 * size^3 numbers and all are finite. Every reader ends with it.
  static std::expected<LutFile, LutError> check(LutFile lut);
  // The size part of `check` ("unsupported LUT size {}" outside 2 ... 129),
  // for readers that refuse a size before reading the table it announces.
  static std::expected<void, LutError> check_size(std::uint64_t size);

  bool operator==(const LutFile&) const = default;
};

// Reads a file: `name` (a file name or path) only picks the format, by its
// extension (".3dl", ".look") or else by whether the text starts with "<".
// The bytes are decoded as UTF-8 with invalid sequences replaced by U+FFFD.
std::expected<LutFile, LutError> parse(std::string_view name,
                                       std::span<const std::uint8_t> bytes);

std::expected<LutFile, LutError> parse_cube(std::string_view text);
std::expected<LutFile, LutError> parse_3dl(std::string_view text);
std::expected<LutFile, LutError> parse_look(std::string_view text);

// The ".cube" text of a 3D table. Never fails.
std::string write_cube(const LutFile& lut);

// ---- Built-in looks ----

struct BuiltinLook {
  std::string_view id;    // what callers pass to `builtin`
  std::string_view name;  // display name, the title of the table
};

inline constexpr std::array<BuiltinLook, 8> BUILTIN_LOOKS{{
    {"warm", "Warm Filter"},
    {"cool", "Cool Filter"},
    {"tealOrange", "Teal & Orange"},
    {"bleachBypass", "Bleach Bypass"},
    {"fadedFilm", "Faded Film"},
    {"dayForNight", "Day for Night"},
    {"monoContrast", "Mono High Contrast"},
    {"crossProcess", "Cross Process"},
}};

// The look's 33-point table, or nothing for an unknown id (ids match exactly).
std::optional<LutFile> builtin(std::string_view id);

}  // namespace marblewick_cms::lutfile
