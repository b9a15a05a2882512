#pragma once
// Web slices. A document stores only the slices somebody made (user and
// layer-based slices); the automatic slices that fill the rest of the canvas
// are worked out by resolve whenever the full, numbered and named list is
// needed.
//
// The stored records write their keys in lower camel case ("groupName",
// "cellTextIsHtml"), unlike most records of the document model.

#include "libs/base/json/fields.hpp"
#include "libs/doc/ids.hpp"
#include "libs/geom/rect.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_doc::slices {

using marblewick_geom::Rect;

// How a slice came about. Auto marks the computed automatic slices of
// resolve; stored slices are normally User or Layer.
enum class SliceOrigin : std::uint8_t { Auto, Layer, User };

constexpr std::array<std::string_view, 3> json_names(SliceOrigin) {
  return {"auto", "layer", "user"};
}

// What web export makes of a slice.
enum class SliceKind : std::uint8_t { Image, NoImage, Table };

constexpr std::array<std::string_view, 3> json_names(SliceKind) {
  return {"image", "noImage", "table"};
}

struct Slice {
  std::uint32_t id = 0;        // identity within the document, given by the slice commands
  std::uint32_t group_id = 0;  // slice group number, carried to and from PSD
  SliceOrigin origin = SliceOrigin::User;
  std::optional<LayerId> layer;  // the layer a layer-based slice follows
  std::string name;              // empty: resolve names it from the document name
  Rect rect;                     // document pixels; may reach outside the canvas
  SliceKind kind = SliceKind::Image;
  std::string url;     // link address; web export links the slice when not empty
  std::string target;  // target frame written with the link
  std::string message;
  std::string alt;  // alternative text of the slice's image
  bool cell_text_is_html = false;
  std::string cell_text;  // text of a no-image slice's table cell
  std::uint32_t horizontal_align = 0;  // 0 is the default alignment (commands accept 0..4)
  std::uint32_t vertical_align = 0;
  // Cell background as alpha, red, green, blue; none: no background.
  std::optional<std::array<std::uint8_t, 4>> background;
  // How far a layer-based slice reaches beyond its layer's bounds: top,
  // left, bottom, right.
  std::array<std::int32_t, 4> outsets{};

  bool operator==(const Slice&) const = default;

  static constexpr std::string_view json_name = "Slice";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("id", &Slice::id),
        json::with_default("groupId", &Slice::group_id),
        json::with_default("origin", &Slice::origin),
        json::optional("layer", &Slice::layer),
        json::with_default("name", &Slice::name),
        json::with_default("rect", &Slice::rect),
        json::with_default("kind", &Slice::kind),
        json::with_default("url", &Slice::url),
        json::with_default("target", &Slice::target),
        json::with_default("message", &Slice::message),
        json::with_default("alt", &Slice::alt),
        json::with_default("cellTextIsHtml", &Slice::cell_text_is_html),
        json::with_default("cellText", &Slice::cell_text),
        json::with_default("horizontalAlign", &Slice::horizontal_align),
        json::with_default("verticalAlign", &Slice::vertical_align),
        json::optional("background", &Slice::background),
        json::with_default("outsets", &Slice::outsets),
    };
  }
};

struct Slices {
  std::string group_name;  // name of the slice set, carried to and from PSD
  // Stacking order: a later slice lies over an earlier one where they overlap.
  std::vector<Slice> list;

  bool operator==(const Slices&) const = default;

  static constexpr std::string_view json_name = "Slices";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("groupName", &Slices::group_name),
        json::with_default("list", &Slices::list),
    };
  }
};

// One entry of the full slice list; computed, never stored.
struct ResolvedSlice {
  std::string name;                 // name of the slice's file and cell
  std::optional<std::uint32_t> id;  // the stored slice's id; none for automatic slices
  std::size_t number = 0;           // 1-based position in the full list
  Rect rect;                        // inside the canvas, never empty
  SliceOrigin origin = SliceOrigin::Auto;
  SliceKind kind = SliceKind::Image;

  bool operator==(const ResolvedSlice&) const = default;
};

// The area of `bounds` that no rectangle of `covers` covers, cut into
// rectangles: a grid of the clipped covers' edges, uncovered runs of each
// row, runs merged downwards when their columns match. Ordered by the row a
// rectangle starts in, then left to right. Empty bounds give none.
std::vector<Rect> auto_slices(const Rect& bounds, std::span<const Rect> covers);

// The full slice list of a document of this name and size: the parts of the
// stored slices that no later slice covers, then the automatic slices of the
// rest of the canvas, ordered by top edge and then left edge, numbered from
// 1 and named. Of each stored slice only id, origin, name, rect and kind are
// read. A document's slices resolve as
// resolve(doc.name, doc.width, doc.height, doc.slices).
std::vector<ResolvedSlice> resolve(std::string_view document_name, std::uint32_t width,
                                   std::uint32_t height, const Slices& slices);

// The name stem of slice files: the document name up to its last ".", with
// every character that is neither alphanumeric (any script; letters, digits
// and other numerals) nor "-" replaced by "_"; "Untitled" when that stem is
// empty.
std::string base_name(std::string_view document_name);

}  // namespace marblewick_doc::slices
