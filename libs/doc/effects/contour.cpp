#include "libs/doc/effects/contour.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(Contour);
MW_EFFECTS_JSON_ENTRY_POINTS(GlobalLight);

}  // namespace marblewick_doc::effects
