#pragma once
// The image a Multichannel document composites over: white paper with each
// of the document's channels printed on it as an ink.

#include "libs/compose/buffer.hpp"
#include "libs/doc/document.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_compose::multichannel {

// Opaque white over `rect` with every channel laid on in list order: a spot
// channel is an ink of its spot colour and solidity whose coverage is its
// value; any other channel is a black ink of solidity 0 whose coverage is 1
// minus its value. A channel's overlay colour and opacity play no part.
// Alpha stays 1. The document's mode is not checked.
Buffer inks(const marblewick_doc::Document& doc, const marblewick_geom::Rect& rect);

}  // namespace marblewick_compose::multichannel
