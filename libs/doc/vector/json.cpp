// The JSON entry points of the vector records, instantiated once each.

#include "libs/base/json/define.hpp"
#include "libs/doc/vector.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::vector::Path);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::Subpath);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::Knot);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::PathOp);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::FillRule);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::VectorMask);
MW_JSON_ENTRY_POINTS(marblewick_doc::vector::ClippingPath);
