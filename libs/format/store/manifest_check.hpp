#pragma once
// The structure check every manifest passes before it is parsed and right
// after it is written, so that neither the JSON reader nor any recursive
// reading step is driven deeper or longer than the format allows.

#include "libs/format/lib.hpp"

#include <cstdint>
#include <expected>
#include <string_view>

namespace marblewick_format::store {

// Deepest nesting of a manifest ([] and {} are one level).
inline constexpr std::uint64_t kManifestMaxDepth = 367;
// Most values of a manifest, counted as brackets that open plus commas.
inline constexpr std::uint64_t kManifestMaxValues = 4194304;

// One pass over the bytes, allocating nothing: LimitExceeded "manifest JSON
// nested deeper than 367 levels" or "manifest JSON holds more than 4194304
// values" for the first limit passed. Unbalanced brackets are left to the
// parse.
std::expected<void, FormatError> check_manifest_depth(std::string_view manifest);

}  // namespace marblewick_format::store
