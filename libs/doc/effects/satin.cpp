#include "libs/doc/effects/satin.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(Satin);

}  // namespace marblewick_doc::effects
