#pragma once
// The JSON entry points of TextShape. They mirror those of json.hpp, but
// the reader is this module's own: the Box and Path data also read from an
// array of their field values, which the base layer offers for records and
// not for the data of a variant. A record that holds a text shape reads it
// through deserialize_text_shape, never through the base reader.
//
//   Point  -> "Point"
//   Box    -> {"Box": {"x": .., "y": .., "width": .., "height": ..}}
//   Path   -> {"Path": {"path": <Subpath>, "start": .., "flip": ..}}

#include "libs/doc/text/json.hpp"
#include "libs/doc/text/shape.hpp"

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <optional>
#include <string>

namespace marblewick_doc::text {

std::expected<TextShape, std::string> deserialize_text_shape(const nlohmann::json& node);

nlohmann::json serialize_text_shape(const TextShape& shape);

void serialize_text_shape(marblewick_base::json::TextWriter& writer, const TextShape& shape);

std::string text_shape_to_text(const TextShape& shape, marblewick_base::json::Layout layout);

// Paths name the variant like a field: "Box.width", "Path.path.knots[0].anchor.x".
std::optional<std::string> walk_text_shape_numbers(const TextShape& shape, NumberVisit visit);

}  // namespace marblewick_doc::text
