#include "libs/doc/effects/bevel.hpp"

#include "libs/doc/effects/json_impl.hpp"

namespace marblewick_doc::effects {

MW_EFFECTS_JSON_ENTRY_POINTS(Bevel);
MW_EFFECTS_JSON_ENTRY_POINTS(BevelContour);
MW_EFFECTS_JSON_ENTRY_POINTS(BevelTexture);
MW_EFFECTS_JSON_ENTRY_POINTS(BevelStyle);
MW_EFFECTS_JSON_ENTRY_POINTS(BevelTechnique);

}  // namespace marblewick_doc::effects
