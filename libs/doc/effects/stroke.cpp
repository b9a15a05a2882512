#include "libs/doc/effects/stroke.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::StrokeFx);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::StrokePosition);
