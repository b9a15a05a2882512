#include "libs/doc/effects/contour.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::effects::Contour);
MW_JSON_ENTRY_POINTS(marblewick_doc::effects::GlobalLight);
