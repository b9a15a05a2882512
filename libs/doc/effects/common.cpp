#include "libs/doc/effects/common.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(FxCommon);

}  // namespace marblewick_doc::effects
