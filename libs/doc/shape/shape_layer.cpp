// Equality of shape layer content: the cached rendering compares by pixels
// and the preserved PSD bytes by content.

#include "libs/doc/shape.hpp"

namespace marblewick_doc::vector {

bool operator==(const ShapeLayer& a, const ShapeLayer& b) {
  const bool same_psd_raw =
      a.psd_raw == b.psd_raw || (a.psd_raw && b.psd_raw && *a.psd_raw == *b.psd_raw);
  return same_psd_raw && a.path == b.path && a.fill == b.fill && a.stroke == b.stroke &&
         a.live == b.live && a.density == b.density && a.feather == b.feather &&
         a.cache == b.cache;
}

}  // namespace marblewick_doc::vector
