#pragma once
// The layouter: the paragraph facility's reusable shaping and line-breaking
// contexts and the optical-kerning cache. Used under the engine's mutex.

#include "libs/doc/text/text_layer.hpp"
#include "libs/text/layout/text_layout.hpp"

#include <memory>

namespace marblewick_text::fonts {
class FontDb;
}

namespace marblewick_text::layout {

class Layouter {
 public:
  // Empty contexts and an empty optical-kerning cache. Cannot fail.
  static Layouter new_();
  Layouter(Layouter&&) noexcept;
  Layouter& operator=(Layouter&&) noexcept;
  ~Layouter();

  // Lays the layer out at `resolution` pixels per inch (1 pixel per point
  // when it is not a positive finite number).
  TextLayout layout(fonts::FontDb& db, const marblewick_doc::TextLayer& layer, float resolution);

 private:
  Layouter();
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
};

}  // namespace marblewick_text::layout
