#include "libs/format/manifest/mask.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::MaskM);
