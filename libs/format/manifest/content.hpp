#pragma once
// What a layer record holds under "content": one object tagged by "kind"
// ("raster", "group", "adjustment", "fill", "text", "shape", "smart") with
// that kind's keys beside the tag; a smart object's "source" is tagged the
// same way ("embedded", "linked"). Also the fill-cache and video records of
// the layer record.
//
// Reading: an object, or an array whose first element is the tag and whose
// further elements are the kind's fields. Everything after the tag is read
// in the buffered mode (counted over-long texts, variants also by position),
// and so are a group's children and a smart object's source; the tag itself
// is read in the mode of the enclosing read, so a content record read from
// the value tree names its kind by name only.

#include "libs/base/json/fields.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/doc/comps.hpp"
#include "libs/doc/fill.hpp"
#include "libs/doc/mode/stack_mode.hpp"
#include "libs/doc/shape.hpp"
#include "libs/doc/smart_object.hpp"
#include "libs/doc/text/runs.hpp"
#include "libs/doc/text/shape.hpp"
#include "libs/doc/vector.hpp"
#include "libs/doc/video.hpp"
#include "libs/format/manifest/mask.hpp"
#include "libs/format/manifest/surface.hpp"
#include "libs/geom/affine.hpp"
#include "libs/geom/warp.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace marblewick_format::manifest {

struct LayerM;

// Where a smart object's file lives. Read only inside a smart content, so
// always in the buffered mode: the tag may also be 0 (embedded) or 1
// (linked).
struct SmartSourceM {
  struct Embedded {
    std::string file_name;
    std::string blob;  // hash of the blob holding the file's bytes; always stored

    bool operator==(const Embedded&) const = default;

    static constexpr std::string_view json_variant = "embedded";
    static constexpr std::string_view json_name = "Embedded";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{
          json::required("file_name", &Embedded::file_name),
          json::required("blob", &Embedded::blob),
      };
    }
  };

  struct Linked {
    std::string path;

    bool operator==(const Linked&) const = default;

    static constexpr std::string_view json_variant = "linked";
    static constexpr std::string_view json_name = "Linked";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{json::required("path", &Linked::path)};
    }
  };

  using Kinds = std::variant<Embedded, Linked>;
  Kinds value;

  bool operator==(const SmartSourceM&) const = default;

  static constexpr bool json_transparent = true;
};

constexpr marblewick_base::json::Tagged json_tagged(std::type_identity<SmartSourceM::Kinds>) {
  return {.name = "SmartSourceM", .tag = "kind"};
}

struct ContentM {
  struct Raster {
    SurfaceM surface;

    bool operator==(const Raster&) const = default;

    static constexpr std::string_view json_variant = "raster";
    static constexpr std::string_view json_name = "Raster";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{json::required("surface", &Raster::surface)};
    }
  };

  struct Group {
    // Bottom first. The store lifts them out of the value tree and reads
    // them layer by layer; they are read here only when the tree's pointer
    // does not reach them (a record in the array form).
    std::vector<LayerM> children;
    bool expanded = false;
    std::optional<marblewick_doc::comps::Artboard> artboard;

    friend bool operator==(const Group& a, const Group& b);

    static constexpr std::string_view json_variant = "group";
    static constexpr std::string_view json_name = "Group";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{
          json::required("children", &Group::children),
          json::required("expanded", &Group::expanded),
          json::optional("artboard", &Group::artboard),
      };
    }
  };

  struct Adjustment {
    marblewick_doc::adjust::Adjustment adjustment;

    bool operator==(const Adjustment&) const = default;

    static constexpr std::string_view json_variant = "adjustment";
    static constexpr std::string_view json_name = "Adjustment";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{json::required("adjustment", &Adjustment::adjustment)};
    }
  };

  struct Fill {
    marblewick_doc::Fill fill;

    bool operator==(const Fill&) const = default;

    static constexpr std::string_view json_variant = "fill";
    static constexpr std::string_view json_name = "Fill";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{json::required("fill", &Fill::fill)};
    }
  };

  // A text layer's summary fields first, then what the type engine reads.
  struct Text {
    std::string text;
    std::string font_family;
    float size_pt = 12.0f;
    marblewick_color::Color color;
    marblewick_geom::Affine transform;
    std::optional<SurfaceM> cache;
    std::optional<std::string> psd_raw;  // blob hash; none when no data or empty
    std::vector<marblewick_doc::text::TextRun> runs;
    std::vector<marblewick_doc::text::ParagraphRun> paragraphs;
    marblewick_doc::text::TextShape shape;
    marblewick_doc::text::Orientation orientation = marblewick_doc::text::Orientation::Horizontal;
    marblewick_doc::text::AntiAlias antialias = marblewick_doc::text::AntiAlias::Smooth;
    std::optional<marblewick_doc::text::TextWarp> warp;

    bool operator==(const Text&) const = default;

    static constexpr std::string_view json_variant = "text";
    static constexpr std::string_view json_name = "Text";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{
          json::required("text", &Text::text),
          json::required("font_family", &Text::font_family),
          json::required("size_pt", &Text::size_pt),
          json::required("color", &Text::color),
          json::required("transform", &Text::transform),
          json::optional("cache", &Text::cache).required_in_array(),
          json::optional("psd_raw", &Text::psd_raw).required_in_array(),
          json::with_default("runs", &Text::runs),
          json::with_default("paragraphs", &Text::paragraphs),
          json::with_default("shape", &Text::shape),
          json::with_default("orientation", &Text::orientation),
          json::with_default("antialias", &Text::antialias),
          json::optional("warp", &Text::warp),
      };
    }
  };

  // No key is required.
  struct Shape {
    std::optional<marblewick_doc::Fill> fill;
    std::optional<SurfaceM> cache;
    std::optional<std::string> psd_raw;  // blob hash; none when no data or empty
    marblewick_doc::vector::Path path;
    std::optional<marblewick_doc::vector::ShapeStroke> stroke;
    std::optional<marblewick_doc::vector::LiveShape> live;
    float density = 1.0f;
    float feather = 0.0f;

    bool operator==(const Shape&) const = default;

    static constexpr std::string_view json_variant = "shape";
    static constexpr std::string_view json_name = "Shape";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{
          json::optional("fill", &Shape::fill).required_in_array(),
          json::optional("cache", &Shape::cache).required_in_array(),
          json::optional("psd_raw", &Shape::psd_raw).required_in_array(),
          json::with_default("path", &Shape::path),
          json::optional("stroke", &Shape::stroke),
          json::optional("live", &Shape::live),
          json::with_default("density", &Shape::density),
          json::with_default("feather", &Shape::feather),
      };
    }
  };

  struct Smart {
    std::optional<std::uint64_t> contents_id;
    SmartSourceM source;
    marblewick_geom::Affine transform;
    std::vector<marblewick_doc::SmartFilter> smart_filters;
    std::optional<SurfaceM> cache;
    std::optional<std::string> psd_raw;  // blob hash; none when no data or empty
    bool filters_enabled = true;
    std::optional<MaskM> filter_mask;
    std::optional<marblewick_geom::warp::Warp> warp;
    std::optional<marblewick_doc::mode::StackMode> stack_mode;
    // A 3x3 projective matrix of the placement, row by row; written only
    // when present.
    std::optional<std::array<double, 9>> perspective;

    bool operator==(const Smart&) const = default;

    static constexpr std::string_view json_variant = "smart";
    static constexpr std::string_view json_name = "Smart";
    static constexpr auto fields() {
      namespace json = marblewick_base::json;
      return json::Fields{
          json::optional("contents_id", &Smart::contents_id),
          json::required("source", &Smart::source),
          json::required("transform", &Smart::transform),
          json::required("smart_filters", &Smart::smart_filters),
          json::optional("cache", &Smart::cache).required_in_array(),
          json::optional("psd_raw", &Smart::psd_raw).required_in_array(),
          json::with_default("filters_enabled", &Smart::filters_enabled),
          json::optional("filter_mask", &Smart::filter_mask),
          json::optional("warp", &Smart::warp),
          json::optional("stack_mode", &Smart::stack_mode),
          json::optional("perspective", &Smart::perspective)
              .skip_when([](const std::optional<std::array<double, 9>>& p) { return !p; }),
      };
    }
  };

  // In this order: the index is the kind's position, which the buffered
  // mode accepts in place of its name, and the order of the names in an
  // unknown-kind text.
  using Kinds = std::variant<Raster, Group, Adjustment, Fill, Text, Shape, Smart>;
  Kinds value;

  friend bool operator==(const ContentM& a, const ContentM& b);

  static constexpr bool json_transparent = true;
};

constexpr marblewick_base::json::Tagged json_tagged(std::type_identity<ContentM::Kinds>) {
  return {.name = "ContentM", .tag = "kind", .buffered = true};
}

// The pixels last rendered for a fill layer, with the fill they came from.
struct FillCacheM {
  marblewick_doc::Fill fill;
  SurfaceM surface;

  bool operator==(const FillCacheM&) const = default;

  static constexpr std::string_view json_name = "FillCacheM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("fill", &FillCacheM::fill),
        json::required("surface", &FillCacheM::surface),
    };
  }
};

// The frames of a video layer.
struct VideoDataM {
  std::vector<SurfaceM> frames;
  // The frames as loaded, before they were altered; written only when kept.
  std::optional<std::vector<SurfaceM>> original_frames;
  marblewick_doc::video::VideoSource source;
  float fps = 0.0f;
  bool show_altered = false;

  bool operator==(const VideoDataM&) const = default;

  static constexpr std::string_view json_name = "VideoDataM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("frames", &VideoDataM::frames),
        json::optional("original_frames", &VideoDataM::original_frames)
            .skip_when([](const std::optional<std::vector<SurfaceM>>& f) { return !f; }),
        json::required("source", &VideoDataM::source),
        json::required("fps", &VideoDataM::fps),
        json::with_default("show_altered", &VideoDataM::show_altered),
    };
  }
};

}  // namespace marblewick_format::manifest
