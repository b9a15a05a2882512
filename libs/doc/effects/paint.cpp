#include "libs/doc/effects/paint.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::FxPaint);
