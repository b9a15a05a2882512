#include "libs/format/manifest/comps.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::CompAppearanceM);
MW_JSON_ENTRY_POINTS(marblewick_format::manifest::CompStateM);
MW_JSON_ENTRY_POINTS(marblewick_format::manifest::LayerCompM);
