#pragma once
// Settings of the bevel and emboss: a relief along the layer's edges, lit
// from one direction, with a highlight tone and a shadow tone. Unlike the
// other kinds it has no "common": its own `enabled` switches it, and each
// tone has its own FxCommon.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/contour.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace marblewick_doc::effects {

enum class BevelStyle : std::uint8_t { OuterBevel, InnerBevel, Emboss, PillowEmboss, StrokeEmboss };

constexpr std::array<std::string_view, 5> json_names(BevelStyle) {
  return {"OuterBevel", "InnerBevel", "Emboss", "PillowEmboss", "StrokeEmboss"};
}

enum class BevelTechnique : std::uint8_t { Smooth, ChiselHard, ChiselSoft };

constexpr std::array<std::string_view, 3> json_names(BevelTechnique) {
  return {"Smooth", "ChiselHard", "ChiselSoft"};
}

// The edge contour option. All three fields are required when read.
struct BevelContour {
  Contour contour;
  // Fraction (1 is 100 %); the command keeps 0.01..1.
  float range = 0.0f;
  bool anti_alias = false;

  bool operator==(const BevelContour&) const = default;

  static constexpr std::string_view json_name = "BevelContour";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("contour", &BevelContour::contour),
        json::required("range", &BevelContour::range),
        json::required("anti_alias", &BevelContour::anti_alias),
    };
  }
};

// The texture option: one of the document's patterns. All seven fields are
// required when read.
struct BevelTexture {
  std::string name;
  // The command given one pattern reference stores it in both name and id.
  std::string id;
  // Factor (1 is 100 %); the command keeps 0.01..10.
  float scale = 1.0f;
  // Signed factor of the relief (1 is 100 %); the command keeps -10..10.
  float depth = 1.0f;
  bool invert = false;
  // Placement linked to the layer.
  bool link = true;
  // Pattern offset (x, y) in pixels.
  std::pair<float, float> phase{0.0f, 0.0f};

  bool operator==(const BevelTexture&) const = default;

  static constexpr std::string_view json_name = "BevelTexture";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &BevelTexture::name),
        json::required("id", &BevelTexture::id),
        json::required("scale", &BevelTexture::scale),
        json::required("depth", &BevelTexture::depth),
        json::required("invert", &BevelTexture::invert),
        json::required("link", &BevelTexture::link),
        json::required("phase", &BevelTexture::phase),
    };
  }
};

// No default bevel: new bevels start from the layer style command's
// parameters. No range is enforced.
struct Bevel {
  // The effect's switch; the flags inside highlight and shadow switch nothing.
  bool enabled = false;
  BevelStyle style = BevelStyle::OuterBevel;
  BevelTechnique technique = BevelTechnique::Smooth;
  // Factor of the relief's height: 1 is 100 %.
  float depth = 1.0f;
  // False turns the relief down, swapping the lit and shaded sides.
  bool up = true;
  // Pixels.
  float size = 0.0f;
  // Pixels.
  float soften = 0.0f;
  // Degrees, the global light's convention. Ignored, but kept, while
  // use_global_light is set; likewise altitude.
  float angle = 0.0f;
  // Degrees above the image plane: 0 grazing, 90 straight above.
  float altitude = 0.0f;
  bool use_global_light = false;
  Contour gloss_contour;
  // False when absent from JSON.
  bool gloss_anti_alias = false;
  // The lit tone's blend mode and opacity.
  FxCommon highlight;
  Color highlight_color;
  // The shaded tone's blend mode and opacity.
  FxCommon shadow;
  Color shadow_color;
  // None: the edge contour option is off.
  std::optional<BevelContour> contour;
  // None: the texture option is off.
  std::optional<BevelTexture> texture;

  bool operator==(const Bevel&) const = default;

  // An array form may stop after 16 or 17 values (no edge contour, no
  // texture); gloss_anti_alias sits before required fields, so shorter
  // arrays are refused at the first required position they miss.
  static constexpr std::string_view json_name = "Bevel";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("enabled", &Bevel::enabled),
        json::required("style", &Bevel::style),
        json::required("technique", &Bevel::technique),
        json::required("depth", &Bevel::depth),
        json::required("up", &Bevel::up),
        json::required("size", &Bevel::size),
        json::required("soften", &Bevel::soften),
        json::required("angle", &Bevel::angle),
        json::required("altitude", &Bevel::altitude),
        json::required("use_global_light", &Bevel::use_global_light),
        json::required("gloss_contour", &Bevel::gloss_contour),
        json::with_default("gloss_anti_alias", &Bevel::gloss_anti_alias, false),
        json::required("highlight", &Bevel::highlight),
        json::required("highlight_color", &Bevel::highlight_color),
        json::required("shadow", &Bevel::shadow),
        json::required("shadow_color", &Bevel::shadow_color),
        json::optional("contour", &Bevel::contour),
        json::optional("texture", &Bevel::texture),
    };
  }
};

}  // namespace marblewick_doc::effects
