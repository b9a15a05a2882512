#include "libs/doc/effects/stroke.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(StrokeFx);
MW_EFFECTS_JSON_ENTRY_POINTS(StrokePosition);

}  // namespace marblewick_doc::effects
