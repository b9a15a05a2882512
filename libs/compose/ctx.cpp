#include "libs/compose/ctx.hpp"

#include <algorithm>
#include <limits>

#include "libs/base/num_cast.hpp"
#include "libs/base/siphash.hpp"
#include "libs/compose/adjust/modes.hpp"
#include "libs/compose/fx_region_bytes.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/layer_identity.hpp"
#include "libs/compose/single_layer.hpp"

namespace marblewick_compose {

namespace doc = marblewick_doc;
using marblewick_geom::Rect;

std::atomic<std::size_t> FX_CACHE_BUDGET{805306368};

void set_fx_cache_budget_mb(std::uint64_t mb) {
  constexpr std::uint64_t MIB = 1048576;
  const std::uint64_t bytes = std::max(marblewick_base::saturating_mul(mb, MIB), MIB);
  const std::uint64_t most = std::numeric_limits<std::size_t>::max();
  FX_CACHE_BUDGET.store(static_cast<std::size_t>(std::min(bytes, most)));
}

std::vector<float> RenderVectorMasks::values(const doc::Layer& layer, const Rect& rect) const {
  if (!layer.vector_mask) return std::vector<float>(rect.area(), 1.0f);
  return compiled(*layer.vector_mask).render(rect);
}

const marblewick_vector::CompiledVectorMask& RenderVectorMasks::compiled(
    const doc::vector::VectorMask& mask) const {
  std::shared_ptr<Cell> cell;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return e.mask == mask; });
    if (found == entries_.end()) {
      entries_.push_back({mask, std::make_shared<Cell>()});
      found = entries_.end() - 1;
    }
    cell = found->cell;
  }
  // Compiled outside the list's lock: other masks stay reachable meanwhile.
  // The entry keeps the cell alive as long as the context.
  return cell->get_or_build([&] { return marblewick_vector::CompiledVectorMask::new_(mask); });
}

std::uint64_t LayerKeys::compute(const doc::Layer& layer) {
  marblewick_base::SipHasher13 hasher;
  layer_identity::layer_identity(layer, hasher);
  return hasher.finish();
}

namespace {

std::unordered_set<std::uintptr_t> member_addresses(const doc::Document& d) {
  std::unordered_set<std::uintptr_t> members;
  std::vector<const doc::Layer*> stack;
  for (const doc::Layer& l : d.layers) stack.push_back(&l);
  while (!stack.empty()) {
    const doc::Layer* l = stack.back();
    stack.pop_back();
    members.insert(reinterpret_cast<std::uintptr_t>(l));
    if (const auto* g = std::get_if<doc::Group>(&l->content)) {
      for (const doc::Layer& child : g->children) stack.push_back(&child);
    }
  }
  return members;
}

}  // namespace

std::uint64_t LayerKeys::identity(const Ctx& ctx, const doc::Layer& layer) {
  if (ctx.doc != nullptr) {
    const LayerKeys& keys = ctx.layer_keys;
    const auto& members = keys.members_.get_or_build([&] { return member_addresses(*ctx.doc); });
    const auto address = reinterpret_cast<std::uintptr_t>(&layer);
    if (!members.empty() && members.contains(address)) {
      std::lock_guard lock(keys.memo_mutex_);
      auto [it, inserted] = keys.memo_.try_emplace(address, 0);
      if (inserted) it->second = compute(layer);
      return it->second;
    }
  }
  return compute(layer);
}

Ctx::Ctx(const doc::Document* document, pattern::PreparedPatterns& prepared_patterns,
         std::span<const doc::adjust::Adjustment* const> prepared, const Rect& canvas_rect,
         const doc::effects::GlobalLight& light, marblewick_color::ColorMode color_mode,
         marblewick_color::SampleType sample_depth)
    : doc(document),
      patterns(&prepared_patterns),
      canvas(canvas_rect),
      global_light(light),
      mode(color_mode),
      depth(sample_depth) {
  using marblewick_color::ColorMode;
  if (depth == marblewick_color::SampleType::F32) {
    tone_gamma = 1.0f;
  } else if (mode == ColorMode::Bitmap || mode == ColorMode::Grayscale ||
             mode == ColorMode::Duotone) {
    tone_gamma = 1.732f;
  }
  tone_count = std::min(prepared.size(), MAX_PREPARED_TONES);
  for (std::size_t i = 0; i < tone_count; ++i) tones[i].adjustment = prepared[i];
  // An estimate equal to the budget is within it.
  if (doc != nullptr) {
    fx_over_budget = fx_region_bytes::bytes(doc->layers, canvas, 0, effect_source_bounds) > FX_CACHE_BUDGET.load();
  }
}

Ctx Ctx::for_doc(const doc::Document& d, pattern::PreparedPatterns& patterns) {
  return Ctx(&d, patterns, prepare_tones(d.layers, 0), canvas_of(d), d.global_light, d.mode,
             d.depth);
}

Ctx Ctx::standalone(const doc::Layer& layer, const Rect& rect,
                    pattern::PreparedPatterns& patterns) {
  return Ctx(nullptr, patterns, prepare_tones(std::span(&layer, 1), 0), rect,
             doc::effects::GlobalLight{.angle = 120.0f, .altitude = 30.0f},
             marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::F32);
}

PreparedTones* Ctx::tones_for(const doc::adjust::Adjustment& adjustment) const {
  for (std::size_t i = 0; i < tone_count; ++i) {
    if (tones[i].adjustment == &adjustment) return &tones[i];
  }
  return nullptr;
}

void Ctx::apply_adjustment(const doc::adjust::Adjustment& adjustment, Buffer& pixels) const {
  PreparedTones* prepared = tones_for(adjustment);
  adjust::apply_adjustment(adjustment, pixels.pixels, pixels.rect,
                           prepared != nullptr ? &prepared->tables : nullptr, tone_gamma, depth,
                           mode);
}

}  // namespace marblewick_compose
