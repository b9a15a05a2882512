#include "libs/color/color.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_color::PixelFormat);
MW_JSON_ENTRY_POINTS(marblewick_color::Color);
