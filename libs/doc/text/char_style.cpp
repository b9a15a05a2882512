#include "libs/doc/text/char_style.hpp"

#include "libs/doc/text/json_impl.hpp"

namespace marblewick_doc::text {

MW_TEXT_JSON_ENTRY_POINTS(CharStyle);
MW_TEXT_JSON_ENTRY_POINTS(FontFeature);
MW_TEXT_JSON_ENTRY_POINTS(FontVariation);
MW_TEXT_JSON_ENTRY_POINTS(Kerning);
MW_TEXT_JSON_ENTRY_POINTS(Caps);
MW_TEXT_JSON_ENTRY_POINTS(FontBaseline);

}  // namespace marblewick_doc::text
