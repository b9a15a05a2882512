#include "libs/geom/point.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_geom::Point);
