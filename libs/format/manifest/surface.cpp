#include "libs/format/manifest/surface.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::TileRef);
MW_JSON_ENTRY_POINTS(marblewick_format::manifest::SurfaceM);
