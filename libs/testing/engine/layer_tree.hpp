#pragma once
// Documents for engine tests, written as a layer tree, bottom first:
//
//   "Background[bg] A G{ B[hidden] C[clip] }"
//
// Each word is a raster layer (RGB 8-bit with alpha) of that name; a word
// followed by "{ ... }" is a group holding the layers inside. Flags in
// brackets, comma-separated: bg (a background layer: no alpha, locked
// transparency and position), hidden, clip. Layer ids are drawn in reading
// order. A malformed tree fails the calling test.

#include "libs/doc/document.hpp"

#include <string_view>

namespace marblewick_testing::engine {

// A 64 × 64 RGB 8-bit document holding `tree`.
marblewick_doc::Document layer_tree(std::string_view tree);

// The first layer named `name` in walk order; fails the test when absent.
marblewick_doc::LayerId id_of(const marblewick_doc::Document& doc, std::string_view name);

}  // namespace marblewick_testing::engine
