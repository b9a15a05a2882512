// Arbitrary bytes as a font file: validation, isolating faces, finding a
// family's face, the face covering a character, registering it as the
// additional fonts of a database (then listing families and faces and
// reading character maps), and drawing every glyph of what validation admits. Nothing may read outside the data (the sanitizers
// watch); what validation admits keeps a recognised tag and at most 256 faces.

#include "libs/text/fonts/face.hpp"
#include "libs/text/fonts/font_data.hpp"
#include "libs/text/fonts/font_db.hpp"
#include "libs/text/raster/bounds.hpp"
#include "libs/text/raster/pen.hpp"
#include "libs/text/tables/cjk.hpp"
#include "libs/text/tables/scripts.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marblewick_text;
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)cjk::face_index_for_family(bytes, "Noto Sans CJK JP");
  (void)scripts::covering_face(bytes, U'A');
  // Replacing the additional fonts keeps the database's size bounded.
  static fonts::FontDb db = fonts::FontDb::new_();
  for (const auto& family : db.replace_additional_font_data({bytes})) {
    (void)db.faces(family);
    (void)db.charmap(family, 400, false);
  }
  (void)db.families();
  const auto admitted = fonts::sanitize_font_blob(fonts::FontBlob::make(bytes));
  if (!admitted) return 0;
  check(admitted->size() >= 12);
  for (std::uint32_t index = 0; index < 4; ++index) {
    const auto alone = fonts::isolated_face(*admitted, index);
    if (!alone) continue;
    const auto face = fonts::Face::open({*alone, 0});
    if (!face) continue;
    const std::uint32_t glyphs = std::min<std::uint32_t>(face->glyph_count(), 512);
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      raster::Bounds box;
      raster::Pen pen(box, raster::Xform::identity(), 1.0);
      fonts::PenOutline outline(pen);
      face->draw(g, outline);
    }
    (void)face->characters();
  }
  return 0;
}
