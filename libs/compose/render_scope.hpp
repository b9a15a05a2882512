#pragma once
// The per-thread settings every render entry point works under: the
// document's CMYK space as the thread's active one (CMYK documents only),
// and the Lab-mixing and float-document blend flags. Restored when the scope
// ends; the parallel helpers carry them into pool tasks.

#include <optional>

#include "libs/base/parallel.hpp"
#include "libs/color/cmyk_space.hpp"

namespace marblewick_doc {
struct Document;
}

namespace marblewick_compose {

// The document's CMYK space from its embedded profile; none for documents
// of other modes or without a usable profile.
marblewick_color::convert::CmykSpaceHandle cmyk_space_of(const marblewick_doc::Document& doc);

class [[nodiscard]] RenderScope {
 public:
  explicit RenderScope(const marblewick_doc::Document& doc);
  RenderScope(const RenderScope&) = delete;
  RenderScope& operator=(const RenderScope&) = delete;

 private:
  std::optional<marblewick_color::convert::Restore> cmyk_;
  marblewick_base::ContextSlot<bool>::Scope lab_mix_;
  marblewick_base::ContextSlot<bool>::Scope hdr_;
};

}  // namespace marblewick_compose
