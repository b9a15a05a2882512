#pragma once
// Text content of type layers: the text layer record, its runs of
// character and paragraph styles, the frame, warp, orientation and
// anti-aliasing. Data only; the text engine lays out and draws it, the type
// commands edit it. Their JSON forms are read and written through the entry
// points of libs/base/json/entry.hpp.

#include "libs/doc/text/char_style.hpp"
#include "libs/doc/text/paragraph_style.hpp"
#include "libs/doc/text/runs.hpp"
#include "libs/doc/text/shape.hpp"
#include "libs/doc/text/text_layer.hpp"
