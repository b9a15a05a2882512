#include "libs/doc/text/runs.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::text::TextRun);
MW_JSON_ENTRY_POINTS(marblewick_doc::text::ParagraphRun);
MW_JSON_ENTRY_POINTS(std::vector<marblewick_doc::text::TextRun>);
MW_JSON_ENTRY_POINTS(std::vector<marblewick_doc::text::ParagraphRun>);
