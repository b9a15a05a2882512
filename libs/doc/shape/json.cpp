// The JSON entry points of the shape records.

#include "libs/base/json/define.hpp"
#include "libs/doc/shape.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::vector::ShapeStroke);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::StrokeAlign);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::LineCap);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::LineJoin);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::LiveShape);
