#pragma once
// Smart-object layer content: where the contents come from, how they are
// placed, the smart filters applied to them and the rendered pixels.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/free_value.hpp"
#include "libs/color/blend.hpp"
#include "libs/doc/blocks.hpp"
#include "libs/doc/mask.hpp"
#include "libs/doc/mode/stack_mode.hpp"
#include "libs/geom/affine.hpp"
#include "libs/geom/warp.hpp"
#include "libs/raster/surface.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_doc {

// One filter a smart object applies.
struct SmartFilter {
  std::string command;                      // id of the filter command
  marblewick_base::json::FreeValue params;  // that command's parameters, unchanged
  marblewick_color::blend::BlendMode blend = marblewick_color::blend::BlendMode::Normal;
  float opacity = 1.0f;  // 0 to 1
  bool visible = true;

  bool operator==(const SmartFilter&) const = default;

  static constexpr std::string_view json_name = "SmartFilter";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("command", &SmartFilter::command),
        json::required("params", &SmartFilter::params),
        json::required("blend", &SmartFilter::blend),
        json::required("opacity", &SmartFilter::opacity),
        json::required("visible", &SmartFilter::visible),
    };
  }
};

// Shared by every layer that shows the same smart-object contents.
struct SmartContentsId {
  std::uint64_t value = 0;
  bool operator==(const SmartContentsId&) const = default;
  auto operator<=>(const SmartContentsId&) const = default;
};

struct SmartEmbedded {
  std::string file_name;
  ByteBlock blob;  // the contents
  bool operator==(const SmartEmbedded&) const = default;
};

struct SmartLinked {
  std::string path;
  bool operator==(const SmartLinked&) const = default;
};

using SmartSource = std::variant<SmartEmbedded, SmartLinked>;

struct SmartObject {
  SmartContentsId contents_id;
  SmartSource source;
  marblewick_geom::Affine transform;  // places the contents in the document
  std::vector<SmartFilter> smart_filters;
  bool filters_enabled = true;  // master switch of the smart filters
  std::optional<LayerMask> filter_mask;
  std::optional<marblewick_geom::warp::Warp> warp;
  std::optional<marblewick_raster::Surface> cache;  // rendered pixels
  std::optional<ByteBlock> psd_raw;
  std::optional<mode::StackMode> stack_mode;
  std::optional<std::array<double, 9>> perspective;

  bool operator==(const SmartObject&) const = default;
};

}  // namespace marblewick_doc
