#include "libs/compose/render_scope.hpp"

#include "libs/compose/psblend.hpp"
#include "libs/doc/document.hpp"

namespace marblewick_compose {

using marblewick_color::ColorMode;

marblewick_color::convert::CmykSpaceHandle cmyk_space_of(const marblewick_doc::Document& doc) {
  if (doc.mode != ColorMode::Cmyk || !doc.icc_profile || !doc.icc_profile->data) return nullptr;
  return marblewick_color::convert::CmykSpace::for_profile(doc.icc_profile->data);
}

RenderScope::RenderScope(const marblewick_doc::Document& doc)
    : lab_mix_(psblend::LAB_MIX(), doc.mode == ColorMode::Lab),
      hdr_(psblend::HDR(), doc.depth == marblewick_color::SampleType::F32) {
  if (doc.mode == ColorMode::Cmyk) cmyk_.emplace(cmyk_space_of(doc));
}

}  // namespace marblewick_compose
