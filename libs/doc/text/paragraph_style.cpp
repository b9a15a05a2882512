#include "libs/doc/text/paragraph_style.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::text::ParagraphStyle);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::TextAlign);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::TextDirection);
