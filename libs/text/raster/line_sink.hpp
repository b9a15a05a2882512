#pragma once
// LineSink: what receives the straight segments of flattened outlines, in
// the sink's own space (64-bit floats). A sink records whatever goes wrong
// in its own state. Sinks are bound statically (the pen is a template), so
// a segment costs no virtual call.

#include <concepts>

namespace marblewick_text::raster {

template <class S>
concept LineSink = requires(S& sink, double v) {
  { sink.line(v, v, v, v) } -> std::same_as<void>;
};

}  // namespace marblewick_text::raster
