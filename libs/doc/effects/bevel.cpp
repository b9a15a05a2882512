#include "libs/doc/effects/bevel.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::Bevel);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::BevelContour);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::BevelTexture);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::BevelStyle);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::BevelTechnique);
