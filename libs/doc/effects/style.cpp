#include "libs/doc/effects/style.hpp"

#include <algorithm>

namespace marblewick_doc {

bool Effects::draws() const {
  return enabled && std::ranges::any_of(items, [](const effects::Effect& e) {
           return effects::enabled(e);
         });
}

bool operator==(const Effects& a, const Effects& b) {
  if (a.enabled != b.enabled || a.items != b.items) return false;
  if (a.psd_raw != b.psd_raw) {
    if (!a.psd_raw || !b.psd_raw || *a.psd_raw != *b.psd_raw) return false;
  }
  return a.reference == b.reference;
}

}  // namespace marblewick_doc
