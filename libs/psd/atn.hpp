#pragma once
// Action files (.atn, version 16): one action set of named actions, each a
// list of recorded steps with an event id and optional parameters as an
// action descriptor; and the display label of a step.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::atn {

using error::PsdResult;

inline constexpr std::uint32_t ATN_VERSION = 16;
inline constexpr std::uint32_t MAX_ACTIONS = 10000;
inline constexpr std::uint32_t MAX_STEPS = 100000;
// The least bytes an action and a step take.
inline constexpr std::uint64_t MIN_ACTION_BYTES = 15;
inline constexpr std::uint64_t MIN_STEP_BYTES = 20;
// Reserved ahead of the items actually read.
inline constexpr std::size_t RESERVED_ACTIONS = 256;
inline constexpr std::size_t RESERVED_STEPS = 1024;

// A step's event: a four-character code ("long") or an id as bytes ("TEXT").
struct AtnEvent {
  struct Code {
    std::array<std::uint8_t, 4> code;
    bool operator==(const Code&) const = default;
  };
  struct Text {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Text&) const = default;
  };
  std::variant<Code, Text> value;

  // The code or text bytes as UTF-8, invalid bytes replaced.
  std::string id() const;

  bool operator==(const AtnEvent&) const = default;
};

struct AtnItem {
  std::vector<std::uint8_t> legacy_name;  // the dictionary name as stored
  AtnEvent event;
  std::optional<descriptor::Descriptor> descriptor;
  bool expanded = false;
  bool enabled = true;
  bool with_dialog = false;
  std::uint8_t dialog_options = 0;

  // The descriptor's name when not blank, else the dictionary name when not
  // blank, else the event id.
  std::string label() const;

  bool operator==(const AtnItem&) const = default;
};

struct AtnAction {
  std::vector<std::uint16_t> name;  // UTF-16 units as stored
  std::vector<AtnItem> steps;
  std::uint16_t index = 0;        // function key number
  std::uint16_t color_index = 0;  // button colour
  bool shift_key = false;
  bool command_key = false;
  bool expanded = false;
  bool operator==(const AtnAction&) const = default;
};

struct AtnFile {
  std::vector<std::uint16_t> name;  // UTF-16 units as stored
  std::vector<AtnAction> actions;
  std::vector<std::string> notes;  // remarks of the reader; never written
  bool expanded = false;
  bool operator==(const AtnFile&) const = default;
};

PsdResult<AtnFile> parse(std::span<const std::uint8_t> bytes);
PsdResult<io::Bytes> write(const AtnFile& file);

// A u32 byte length and the bytes.
PsdResult<std::vector<std::uint8_t>> read_ascii(io::Reader& r);

}  // namespace marblewick_psd::atn
