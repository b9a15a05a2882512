#pragma once
// The small settings records of a layer: its locks and its colour label.

#include "libs/base/json/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marblewick_doc {

struct Locks {
  bool transparency = false;
  bool pixels = false;
  bool position = false;
  bool artboard = false;
  bool all = false;

  bool operator==(const Locks&) const = default;

  // Field by field OR: an enclosing group's locks bind its contents.
  Locks combined_with(const Locks& other) const;

  static constexpr std::string_view json_name = "Locks";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("transparency", &Locks::transparency),
        json::required("pixels", &Locks::pixels),
        json::required("position", &Locks::position),
        json::required("artboard", &Locks::artboard),
        json::required("all", &Locks::all),
    };
  }
};

// The colour label of the Layers panel; the index is the stored value.
enum class LabelColor : std::uint8_t {
  None,
  Red,
  Orange,
  Yellow,
  Green,
  Blue,
  Violet,
  Gray,
  Seafoam,
  Indigo,
  Magenta,
  Fuchsia,
};

constexpr std::array<std::string_view, 12> json_names(LabelColor) {
  return {"None", "Red",    "Orange", "Yellow",  "Green",   "Blue",
          "Violet", "Gray", "Seafoam", "Indigo", "Magenta", "Fuchsia"};
}

// The label named by a lower-case id ("seafoam"); exact, so "Red" is none.
std::optional<LabelColor> label_color_from_id(std::string_view id);

}  // namespace marblewick_doc
