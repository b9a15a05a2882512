#include "libs/doc/effects/paint.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(FxPaint);

}  // namespace marblewick_doc::effects
