#include "libs/format/manifest/metadata.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::MetadataM);
