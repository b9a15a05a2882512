#include "libs/format/manifest/layer.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::LayerM);
