#pragma once
// The paint of a fill layer, of a shape layer's interior and of a shape
// stroke: a solid colour, a procedural generator, a gradient or a pattern of
// the document's pattern list. The record only describes the paint; the
// compositors draw it and the fill commands bound and sort its values, so
// lists may be empty or unsorted and any number is kept (a non-finite one
// until the document writer's finite check refuses it).
//
// JSON, through the entry points of libs/base/json/entry.hpp: always an
// object with one key, the variant's name ("Solid", "Generator",
// "Gradient", "Pattern"), whose value is the variant's content; every
// variant carries data, so a bare name is refused. The content of
// Generator, Gradient and Pattern is an object whose keys may come in any
// order, unknown keys skipped and the defaulted keys below filled in; all
// keys are always written. The number walk names paths such as
// "Gradient.stops[1][1].c[0]".

#include "libs/base/json/fields.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/effects/gradient.hpp"
#include "zelvo/zelvo-generators/generators.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_doc {

struct Fill {
  struct Solid {
    marblewick_color::Color value;

    bool operator==(const Solid&) const = default;
    static constexpr std::string_view json_variant = "Solid";
  };

  struct Generator {
    zelvo_generators::Parameters params;

    bool operator==(const Generator&) const = default;

    static constexpr std::string_view json_variant = "Generator";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return marblewick_base::json::Fields{json::required("params", &Generator::params)};
    }
  };

  struct Gradient {
    // (position along the gradient, colour), as given: any count and order.
    std::vector<effects::ColorStop> stops;
    // Degrees.
    float angle = 0.0f;
    float scale = 0.0f;
    effects::GradientStyle style;
    // The ramp runs the other way.
    bool reverse = false;
    // (position, opacity); empty: opaque throughout.
    std::vector<effects::OpacityStop> opacity_stops;
    // One per segment between neighbouring colour stops, in segment order.
    std::vector<float> midpoints;
    // (x, y) offset of the gradient's origin.
    std::pair<float, float> offset{0.0f, 0.0f};
    bool dither = false;
    // Laid over the layer's frame (true) or over the whole document.
    bool align = true;

    bool operator==(const Gradient&) const = default;

    static constexpr std::string_view json_variant = "Gradient";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return marblewick_base::json::Fields{
          json::required("stops", &Gradient::stops),
          json::required("angle", &Gradient::angle),
          json::required("scale", &Gradient::scale),
          json::required("style", &Gradient::style),
          json::required("reverse", &Gradient::reverse),
          json::with_default("opacity_stops", &Gradient::opacity_stops),
          json::with_default("midpoints", &Gradient::midpoints),
          json::with_default("offset", &Gradient::offset),
          json::with_default("dither", &Gradient::dither),
          json::with_default("align", &Gradient::align),
      };
    }
  };

  // Names a pattern of the document's list, resolved with pattern::find (id
  // first, then name). Holds no pixels: a fill whose pattern has gone still
  // reads, writes and compares as usual.
  struct Pattern {
    std::string name;
    float scale = 0.0f;
    // Empty: found by name alone.
    std::string id;
    // Rotation, degrees.
    float angle = 0.0f;
    // Linked with the layer.
    bool link = true;
    // (x, y) offset of the pattern's origin.
    std::pair<float, float> phase{0.0f, 0.0f};

    bool operator==(const Pattern&) const = default;

    static constexpr std::string_view json_variant = "Pattern";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return marblewick_base::json::Fields{
          json::required("name", &Pattern::name),
          json::required("scale", &Pattern::scale),
          json::with_default("id", &Pattern::id),
          json::with_default("angle", &Pattern::angle),
          json::with_default("link", &Pattern::link),
          json::with_default("phase", &Pattern::phase),
      };
    }
  };

  // In this order: the order is the JSON form's variant list.
  std::variant<Solid, Generator, Gradient, Pattern> value;

  // Same variant, equal fields (floats by value; generator parameters by
  // their own equality).
  bool operator==(const Fill&) const = default;

  // The fill with every Color it holds re-expressed in `mode`: the solid
  // colour and each gradient stop colour (in list order); positions,
  // opacity stops, midpoints and the other fields stay. Pattern and
  // generator fills come back unchanged: neither pattern pixels nor the
  // generator's own colours are converted. Cannot fail.
  Fill in_mode(marblewick_color::ColorMode mode) const&;
  Fill in_mode(marblewick_color::ColorMode mode) &&;

  // Written and read as the variant alone.
  static constexpr bool json_transparent = true;
};

}  // namespace marblewick_doc
