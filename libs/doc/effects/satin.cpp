#include "libs/doc/effects/satin.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::Satin);
