#include "libs/compose/single_layer.hpp"

#include <variant>

#include "libs/compose/ctx.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose {
namespace {

void collect_tones(std::span<const marblewick_doc::Layer> layers, std::size_t depth,
                   std::vector<const marblewick_doc::adjust::Adjustment*>& out) {
  namespace adj = marblewick_doc::adjust;
  for (const marblewick_doc::Layer& layer : layers) {
    if (out.size() >= MAX_PREPARED_TONES) return;
    if (!layer.visible) continue;
    if (const auto* a = std::get_if<adj::Adjustment>(&layer.content)) {
      if (std::holds_alternative<adj::Levels>(*a) || std::holds_alternative<adj::Curves>(*a)) {
        out.push_back(a);
      }
    } else if (const auto* g = std::get_if<marblewick_doc::Group>(&layer.content)) {
      if (depth < 64) collect_tones(g->children, depth + 1, out);
    }
  }
}

}  // namespace

std::vector<const marblewick_doc::adjust::Adjustment*> prepare_tones(
    std::span<const marblewick_doc::Layer> layers, std::size_t depth) {
  std::vector<const marblewick_doc::adjust::Adjustment*> out;
  collect_tones(layers, depth, out);
  return out;
}

}  // namespace marblewick_compose
