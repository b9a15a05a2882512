#include "libs/geom/size.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_geom::Size);
