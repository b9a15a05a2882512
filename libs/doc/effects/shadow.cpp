#include "libs/doc/effects/shadow.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(Shadow);

}  // namespace marblewick_doc::effects
