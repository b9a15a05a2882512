#pragma once
// The shared text engine: one layouter and one font database. The
// process-wide engine sits behind one mutex; every layout, face selection,
// listing and rendering holds it for one operation.

#include "libs/color/color.hpp"
#include "libs/doc/text/text_layer.hpp"
#include "libs/text/fonts/font_db.hpp"
#include "libs/text/layout/layouter.hpp"
#include "libs/text/layout/text_layout.hpp"
#include "libs/text/render/rendered.hpp"

#include <utility>

namespace marblewick_text {

class TextEngine {
 public:
  // The embedded fonts and the system's.
  static TextEngine with_system_fonts();
  // The embedded fonts only.
  static TextEngine embedded_only();

  // Lays the layer out and renders it whole (its transform, warp or path
  // and anti-aliasing) into a surface of `format`, which has alpha. Never
  // fails: text that cannot be drawn gives an empty rendering.
  std::pair<layout::TextLayout, render::Rendered> render(
      const marblewick_doc::TextLayer& layer, const marblewick_color::PixelFormat& format,
      float resolution);

  layout::Layouter layouter;
  fonts::FontDb db;

 private:
  TextEngine(layout::Layouter layouter, fonts::FontDb db)
      : layouter(std::move(layouter)), db(std::move(db)) {}
};

}  // namespace marblewick_text
