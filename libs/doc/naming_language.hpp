#pragma once
// The language generated layer names are made in, per thread. The interface
// pins it to its own language around each frame's logic and each command it
// runs; the engine's own paths (dispatch, edit steps, jobs) set it from the
// preference only while it is not pinned. The parallel helpers carry the
// language into pool tasks like every registered context slot; the pin is
// the thread's own.

#include "libs/base/parallel.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace marblewick_doc::layer_names {

// True when generated layer names are to be Arabic ("طبقة 1").
marblewick_base::ContextSlot<bool>& arabic();

// True while the interface has fixed this thread's language.
bool pinned();
void set_pinned(bool pin);

// Sets this thread's language from a code: "auto" (in any ASCII case)
// keeps it as it is; Arabic for "ar" and its regional forms ("ar-EG",
// "ar_SA") in any ASCII case; every other code, the empty one included,
// names layers in English. The pin is not touched.
void set_current(std::string_view language_code);

// The engine's rule: `set_current(code)` unless the thread is pinned.
void set_unless_pinned(std::string_view language_code);

// The default name numbered 1 in this thread's language: "Layer 1" or
// "طبقة 1".
std::string allocate();

// A New Layer dialog's name into its command's parameters: only a name the
// user typed (not blank, and edited or different from the one proposed) is
// passed, exactly as typed; otherwise the command names the layer itself.
void apply_dialog_name(const nlohmann::json& dialog, nlohmann::json& params);

// Saves both of this thread's flags and puts them back when it ends.
class [[nodiscard]] Saved {
 public:
  Saved() : arabic_(arabic().get()), pinned_(pinned()) {}
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;
  ~Saved() {
    arabic().set(arabic_);
    set_pinned(pinned_);
  }

 private:
  bool arabic_;
  bool pinned_;
};

}  // namespace marblewick_doc::layer_names
