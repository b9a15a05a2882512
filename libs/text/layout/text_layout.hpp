#pragma once
// TextLayout: a laid-out type layer, as the layouter makes it and the
// renderers, caret helpers and outline conversion read it. Positions are in
// layout pixels with y downward; text positions are byte offsets into the
// layer's UTF-8 text. Per-glyph effects that do not move the pen (baseline
// shift, scaling, faux italic and bold, colour) stay in the styles and are
// applied by the consumers through each glyph's style index.

#include "libs/doc/text/char_style.hpp"
#include "libs/text/fonts/blob.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marblewick_text::layout {

// The face a glyph run is drawn with.
struct GlyphFace {
  fonts::FaceRef font;
  std::vector<std::int16_t> coords;  // normalised variation coordinates, 2.14
  float size = 0.0f;                 // pixels
  float skew = 0.0f;                 // synthetic oblique, degrees
  bool embolden = false;             // synthetic bold
};

enum class GlyphKind : std::uint8_t { Horizontal = 0, Upright = 1, Sideways = 2 };

struct PlacedGlyph {
  std::uint32_t face = 0;  // index into faces
  std::uint32_t glyph = 0;
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t style = 0;  // index into styles
  GlyphKind kind = GlyphKind::Horizontal;
};

// An underline or strikethrough.
struct DecorationRect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  std::uint32_t style = 0;
};

struct LineInfo {
  std::size_t start = 0;  // bytes in the layer text
  std::size_t end = 0;
  std::size_t paragraph = 0;
  float baseline = 0.0f;  // vertical text: the line's axis is at x = -baseline
  float x0 = 0.0f;        // content start and end along the line
  float x1 = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
};

struct CaretCluster {
  std::size_t start = 0;  // bytes in the layer text
  std::size_t end = 0;
  std::size_t line = 0;  // index into lines
  float x = 0.0f;        // leading edge along the line, visual order
  float advance = 0.0f;
  bool rtl = false;
};

struct TextLayout {
  std::vector<GlyphFace> faces;
  std::vector<PlacedGlyph> glyphs;
  std::vector<DecorationRect> decorations;
  std::vector<LineInfo> lines;
  std::vector<CaretCluster> clusters;
  std::vector<marblewick_doc::text::CharStyle> styles;
  float scale = 1.0f;  // pixels per point
  bool vertical = false;
};

// The brush each styled range handed to the paragraph facility carries.
struct RunBrush {
  std::uint32_t style = 0;           // index into the resolved styles
  std::uint8_t vertical_class = 0;   // vertical text only

  friend bool operator==(const RunBrush&, const RunBrush&) = default;
};

}  // namespace marblewick_text::layout
