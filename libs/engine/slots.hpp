#pragma once
// State that later subsystems own but the session carries: one lazily made,
// type-erased slot per id. The owner's files name the type and give the
// accessor (`ColorState& color_state(Session&)`); the slot is created with
// the type's default constructor, which is the state's initial value, on
// first access, and destroyed with the session or document.

#include "libs/base/panic.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace marblewick_engine {

// Session state owned by later subsystems. Frozen: append only.
enum class SessionSlot : std::uint8_t {
  color,                // colour management state
  presets,              // preset libraries
  patterns,             // the document-independent pattern library
  edit_state,           // Edit menu state, the Fade source among it
  analysis,             // measurement state
  actions,              // actions and the recording slot
  file_menu,            // File menu automation state (script events)
  preset_store,         // on-disk brush preset store, once attached
  live_commit,          // settled pixels of a live Clone Stamp or History Brush stroke
  print_hook,           // print spooling back end
  clipboard,            // internal clipboard
  copied_style,         // layer style held by Copy Layer Style
  copied_shape_fill,    // fill held by Copy Shape Fill
  copied_shape_stroke,  // stroke held by Copy Shape Stroke
  type_style,           // default type style of new text layers
  selection_caches,     // automatic-selection results (subject, object finder)
  web_cache,            // exact encoded sizes of Save for Web
  edit_links,           // Edit Contents children and their parents
  brush_state,          // brush engine state beyond the tool state
  count_
};

// Document state owned by later subsystems. Frozen: append only.
enum class DocSlot : std::uint8_t {
  floating,      // pending floating selection with the revision it was made at
  export_cache,  // the document's native writer, reused between saves
  provenance,    // which history steps replay portably
  count_
};

template <typename Id>
class SlotTable {
 public:
  SlotTable() = default;
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;
  SlotTable(SlotTable&& other) noexcept : boxes_(std::exchange(other.boxes_, {})) {}
  SlotTable& operator=(SlotTable&& other) noexcept {
    if (this != &other) {
      clear();
      boxes_ = std::exchange(other.boxes_, {});
    }
    return *this;
  }
  ~SlotTable() { clear(); }

  // The slot's value, made on first access.
  template <typename T>
  T& get(Id id) {
    Box& box = boxes_[index(id)];
    if (box.value == nullptr) {
      box.value = new T();
      box.type = type_tag<T>();
      box.destroy = [](void* p) { delete static_cast<T*>(p); };
    }
    check<T>(box);
    return *static_cast<T*>(box.value);
  }

  // The slot's value when it was made, else null.
  template <typename T>
  const T* find(Id id) const {
    const Box& box = boxes_[index(id)];
    if (box.value == nullptr) return nullptr;
    check<T>(box);
    return static_cast<const T*>(box.value);
  }

  // Back to the initial value (the slot is made again on next access).
  void reset(Id id) {
    Box& box = boxes_[index(id)];
    if (box.value != nullptr) box.destroy(box.value);
    box = Box{};
  }

 private:
  struct Box {
    void* value = nullptr;
    const void* type = nullptr;
    void (*destroy)(void*) = nullptr;
  };

  template <typename T>
  static const void* type_tag() {
    static const char tag = 0;
    return &tag;
  }
  template <typename T>
  static void check(const Box& box) {
    if (box.type != type_tag<T>()) MW_PANIC("a session slot was read as another type");
  }
  static std::size_t index(Id id) { return static_cast<std::size_t>(id); }

  void clear() {
    for (Box& box : boxes_) {
      if (box.value != nullptr) box.destroy(box.value);
      box = Box{};
    }
  }

  std::array<Box, static_cast<std::size_t>(Id::count_)> boxes_{};
};

}  // namespace marblewick_engine
