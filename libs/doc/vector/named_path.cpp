// Equality of saved paths: the preserved PSD bytes compare by content.

#include "libs/doc/vector.hpp"

namespace marblewick_doc::vector {

bool operator==(const NamedPath& a, const NamedPath& b) {
  if (a.name != b.name || a.path != b.path) return false;
  if (a.psd_raw == b.psd_raw) return true;
  return a.psd_raw && b.psd_raw && *a.psd_raw == *b.psd_raw;
}

}  // namespace marblewick_doc::vector
