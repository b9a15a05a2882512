// The JSON entry points of the stored slice records. ResolvedSlice has no
// JSON form.

#include "libs/base/json/define.hpp"
#include "libs/doc/slices.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::slices::Slices);
MW_JSON_ENTRY_POINTS(marblewick_doc::slices::Slice);
MW_JSON_ENTRY_POINTS(marblewick_doc::slices::SliceOrigin);
MW_JSON_ENTRY_POINTS(marblewick_doc::slices::SliceKind);
