#include "libs/paint/mixer.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_paint::mixer::MixerSettings);
MW_JSON_ENTRY_POINTS(marblewick_paint::mixer::MixerState);
