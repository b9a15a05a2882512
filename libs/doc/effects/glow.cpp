#include "libs/doc/effects/glow.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(Glow);
MW_EFFECTS_JSON_ENTRY_POINTS(GlowTechnique);
MW_EFFECTS_JSON_ENTRY_POINTS(GlowSource);

}  // namespace marblewick_doc::effects
