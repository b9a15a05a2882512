#include "libs/doc/document.hpp"

#include "libs/base/json/define.hpp"
#include "libs/doc/channel.hpp"
#include "libs/doc/layer_walk.hpp"
#include "libs/doc/metadata.hpp"

#include <unordered_map>

namespace marblewick_doc {

Document Document::new_(std::string name, std::uint32_t width, std::uint32_t height,
                        marblewick_color::ColorMode mode, marblewick_color::SampleType depth) {
  const DocId id{next_id()};
  Document doc;
  doc.id = id;
  doc.name = std::move(name);
  doc.width = width;
  doc.height = height;
  doc.mode = mode;
  doc.depth = depth;
  return doc;
}

void Document::renumber_ids() {
  id = DocId{next_id()};

  std::unordered_map<LayerId, LayerId> new_layer_ids;
  std::unordered_map<std::uint64_t, std::uint64_t> new_contents_ids;
  layer_walk::preorder(layers, [&](const IndexPath&, Layer& layer) {
    const LayerId fresh{next_id()};
    new_layer_ids.emplace(layer.id, fresh);
    layer.id = fresh;
    if (auto* smart = std::get_if<SmartObject>(&layer.content)) {
      // Layers that showed the same contents keep sharing one id.
      auto [entry, added] = new_contents_ids.try_emplace(smart->contents_id.value, 0);
      if (added) entry->second = next_id();
      smart->contents_id.value = entry->second;
    }
    return false;
  });

  const auto remap = [&](LayerId& ref) {
    if (auto found = new_layer_ids.find(ref); found != new_layer_ids.end()) ref = found->second;
  };
  const auto remap_comp = [&](comps::LayerComp& comp) {
    for (comps::CompLayerState& state : comp.states) remap(state.layer);
  };
  for (comps::LayerComp& comp : layer_comps) remap_comp(comp);
  if (last_document_state) remap_comp(*last_document_state);
  for (slices::Slice& slice : slices.list) {
    if (slice.layer) remap(*slice.layer);
  }
  for (variables::VariableDef& def : variables.defs) remap(def.layer);
}

}  // namespace marblewick_doc

MW_JSON_ENTRY_POINTS(marblewick_doc::ColorIndicates);
MW_JSON_ENTRY_POINTS(marblewick_doc::FileEncoding);
