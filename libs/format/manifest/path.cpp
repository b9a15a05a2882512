#include "libs/format/manifest/path.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::NamedPathM);
