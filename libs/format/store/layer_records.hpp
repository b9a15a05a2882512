#pragma once
// The layer records of a manifest, read from its value tree one layer at a
// time: each group's "children" array is lifted out before the group's own
// record is read, so the typed reader never descends the layer tree and
// the only recursion over it is here, bounded by the manifest's structure
// check.

#include "libs/format/lib.hpp"
#include "libs/format/manifest/layer.hpp"

#include <expected>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace marblewick_format::store {

// The array at the JSON pointer, moved out of the tree with an empty array
// left in its place; none when the pointer reaches no array.
std::optional<nlohmann::json> take_array(nlohmann::json& tree, const char* pointer);

// One layer record. A group takes the children read from its lifted
// "children" array (a group in the array form, whose children the pointer
// does not reach, keeps what the typed read found); children inside any
// other content are read and dropped. The typed read's failure is Json.
std::expected<manifest::LayerM, FormatError> layer_from_json(nlohmann::json& value);

// Every record of a list, in order; the first failure ends the read.
std::expected<std::vector<manifest::LayerM>, FormatError> layers_from_json(nlohmann::json& values);

}  // namespace marblewick_format::store
