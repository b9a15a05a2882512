#include "libs/doc/text/char_style.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::text::CharStyle);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::FontFeature);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::FontVariation);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::Kerning);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::Caps);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::FontBaseline);
