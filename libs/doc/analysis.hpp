#pragma once
// Measurement and annotation data of a document: the measurement scale, the
// count tool's groups and markers, the ruler tool's line, and the notes
// pinned to the canvas. Plain values; the measurement, count and note
// commands change the fields directly. Every position is in document pixels.

#include "libs/base/json/fields.hpp"
#include "libs/color/color.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_doc::analysis {

using marblewick_color::Color;
using marblewick_color::ColorMode;

// (x, y) in document pixels; written as an array of two numbers.
using PointPair = std::pair<double, double>;

// How document pixels convert to real-world units: `pixel_length` pixels
// are `logical_length` units. A default-constructed scale is the default
// scale, 1 pixel = 1 "pixels".
struct MeasurementScale {
  double pixel_length = 1.0;
  double logical_length = 1.0;
  std::string units = "pixels";  // free text, e.g. "mm"

  bool operator==(const MeasurementScale&) const = default;

  // Exactly {1.0, 1.0, "pixels"}: {2.0, 2.0, "pixels"} gives the same ratio
  // but is not the default, nor is "Pixels". The PSD export writes its scale
  // resource only for a scale that is not the default.
  bool is_default() const;

  static constexpr std::string_view json_name = "MeasurementScale";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("pixel_length", &MeasurementScale::pixel_length),
        json::with_default("logical_length", &MeasurementScale::logical_length),
        json::with_default("units", &MeasurementScale::units),
    };
  }
};

struct CountGroup {
  std::string name = "Count Group 1";
  Color color{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};  // red
  std::uint32_t marker_size = 1;  // the count commands accept 1 to 10
  std::uint32_t label_size = 8;   // the count commands accept 8 to 72
  bool visible = true;
  std::vector<PointPair> points;  // marker positions, in counting order

  bool operator==(const CountGroup&) const = default;

  static constexpr std::string_view json_name = "CountGroup";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("name", &CountGroup::name),
        json::with_default("color", &CountGroup::color),
        json::with_default("marker_size", &CountGroup::marker_size),
        json::with_default("label_size", &CountGroup::label_size),
        json::with_default("visible", &CountGroup::visible),
        json::with_default("points", &CountGroup::points),
    };
  }
};

// The ruler tool's measuring line. In protractor mode a second arm runs from
// `start` to `protractor`.
struct Ruler {
  PointPair start{};
  PointPair end{};
  std::optional<PointPair> protractor;

  bool operator==(const Ruler&) const = default;

  static constexpr std::string_view json_name = "Ruler";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("start", &Ruler::start),
        json::required("end", &Ruler::end),
        json::optional("protractor", &Ruler::protractor),
    };
  }
};

// A default-constructed value is the measurement data of a new document:
// the default scale, no count groups, active group 0, no ruler.
struct Measurement {
  MeasurementScale scale;
  std::vector<CountGroup> count_groups;  // in the order shown
  // The group that receives new counts; not checked against the list.
  std::size_t active_count_group = 0;
  std::optional<Ruler> ruler;  // none when nothing is measured

  bool operator==(const Measurement&) const = default;

  static constexpr std::string_view json_name = "Measurement";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("scale", &Measurement::scale),
        json::with_default("count_groups", &Measurement::count_groups),
        json::with_default("active_count_group", &Measurement::active_count_group),
        json::optional("ruler", &Measurement::ruler),
    };
  }
};

struct Note {
  std::string author;
  Color color{ColorMode::Rgb, {1.0f, 1.0f, 0.51f, 0.0f}, 1.0f};  // pale yellow
  std::string text;
  PointPair position{};  // where the note's icon is pinned
  // The open note's window as x0, y0, x1, y1; all four 0: never set, the
  // reader of the note places the window itself.
  std::array<double, 4> popup{};
  bool open = false;
  std::string modified;  // time of the last change as the note commands write it; not parsed

  bool operator==(const Note&) const = default;

  static constexpr std::string_view json_name = "Note";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("author", &Note::author),
        json::with_default("color", &Note::color),
        json::with_default("text", &Note::text),
        json::with_default("position", &Note::position),
        json::with_default("popup", &Note::popup),
        json::with_default("open", &Note::open),
        json::with_default("modified", &Note::modified),
    };
  }
};

// JSON: the records above and a document's notes (std::vector<Note>) read
// and write through the entry points of libs/base/json/entry.hpp; the number
// walk names paths such as "count_groups[0].points[3][1]".

}  // namespace marblewick_doc::analysis
