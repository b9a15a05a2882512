#pragma once
// The content of a text (type) layer: its UTF-8 text, the stored runs of
// character and paragraph styles over it, the frame, warp, orientation and
// anti-aliasing, the placement in the document, three summary attributes,
// the last rendering and the PSD type data.
//
// The stored runs are not kept in step with the text: an edit, an import or
// a hand-written manifest may leave them too short, too long or cutting
// through a character. Read them through char_runs and paragraph_runs,
// which cover the text exactly. Every position is a byte offset into the
// UTF-8 text; callers working in characters convert first.
//
// No JSON form of its own: the native manifest stores the fields by name.

#include "libs/color/color.hpp"
#include "libs/doc/text/char_style.hpp"
#include "libs/doc/text/runs.hpp"
#include "libs/doc/text/shape.hpp"
#include "libs/geom/affine.hpp"
#include "libs/raster/surface.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_doc {

// Built field by field by the type commands, the PSD import and the
// manifest reader. The member defaults are those of a new point text layer
// before it is first rendered.
struct TextLayer {
  // Paragraphs are separated by LF, CR or CR LF.
  std::string text;
  // Summary of the first stored character run (sync_summary) and the
  // family, size and colour of the base character style.
  std::string font_family;
  float size_pt = 12.0f;
  marblewick_color::Color color{marblewick_color::ColorMode::Rgb, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
  // Text space to document pixels.
  marblewick_geom::Affine transform;
  // The pixels of the last rendering; none until rendered. Copies share its
  // tiles.
  std::optional<marblewick_raster::Surface> cache;
  // The type data as a PSD type-layer block; null when none. Rebuilt, never
  // changed in place, so copies share it.
  std::shared_ptr<const std::vector<std::uint8_t>> psd_raw;
  // Stored runs, in text order; see char_runs and paragraph_runs.
  std::vector<text::TextRun> runs;
  std::vector<text::ParagraphRun> paragraphs;
  text::TextShape shape;
  text::Orientation orientation = text::Orientation::Horizontal;
  text::AntiAlias antialias = text::AntiAlias::Smooth;
  // None: no warp.
  std::optional<text::TextWarp> warp;

  // The default character style with this layer's font_family, size_pt and
  // color: the style of text that no stored run covers.
  text::CharStyle base_char_style() const;

  // The stored character runs, normalised: for non-empty text every run is
  // at least one byte long, the lengths add up to the text's length and
  // every boundary falls on a character boundary (a byte that is not a
  // UTF-8 continuation byte, or the end); for empty text, one run of
  // length 0. A run that ends inside a character is lengthened to its end;
  // runs that then cover nothing are dropped; text past the last run joins
  // the last run (or, with no run left, one run in the base style).
  std::vector<text::TextRun> char_runs() const;

  // The same for the paragraph runs, the default paragraph style standing
  // in for the base style. When the text ends with a line break and the
  // stored list ends with a run of length 0 or 1 after runs that add up to
  // the text's length exactly, a final run of length 0 keeps that last
  // run's style for the empty paragraph after the break. Boundaries are
  // moved to character boundaries only, never to line breaks.
  std::vector<text::ParagraphRun> paragraph_runs() const;

  // Copies the first stored character run's family, size and colour into
  // the summary fields (even when that run covers nothing); with no stored
  // run, nothing changes.
  void sync_summary();

  // Field by field: texts byte for byte, floats by value, the cache by its
  // pixels, psd_raw by content (none equals only none).
  friend bool operator==(const TextLayer& a, const TextLayer& b);
};

}  // namespace marblewick_doc
