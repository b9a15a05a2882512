#include "libs/format/manifest/content.hpp"

#include "libs/base/json/define.hpp"
#include "libs/format/manifest/layer.hpp"

namespace marblewick_format::manifest {

// Out of line: the children are layer records, complete only here.
bool operator==(const ContentM::Group& a, const ContentM::Group& b) {
  return a.children == b.children && a.expanded == b.expanded && a.artboard == b.artboard;
}

bool operator==(const ContentM& a, const ContentM& b) { return a.value == b.value; }

}  // namespace marblewick_format::manifest

MW_JSON_ENTRY_POINTS(marblewick_format::manifest::ContentM);
MW_JSON_ENTRY_POINTS(marblewick_format::manifest::SmartSourceM);
MW_JSON_ENTRY_POINTS(marblewick_format::manifest::FillCacheM);
MW_JSON_ENTRY_POINTS(marblewick_format::manifest::VideoDataM);
