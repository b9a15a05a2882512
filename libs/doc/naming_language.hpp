#pragma once
// The language generated layer names are made in, per thread. The interface
// sets it from its naming-language setting; the parallel helpers carry it
// into pool tasks like every registered context slot.

#include "libs/base/parallel.hpp"

#include <string_view>

namespace marblewick_doc::layer_names {

// True when generated layer names are to be Arabic ("طبقة 1").
marblewick_base::ContextSlot<bool>& arabic();

// Sets this thread's flag from a language code: Arabic for "ar" and its
// regional forms ("ar-EG", "ar_SA"), in any ASCII letter case; every other
// code, the empty one included, names layers in English.
void set_current(std::string_view language_code);

}  // namespace marblewick_doc::layer_names
