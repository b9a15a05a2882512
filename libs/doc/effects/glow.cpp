#include "libs/doc/effects/glow.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::Glow);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::GlowTechnique);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::GlowSource);
