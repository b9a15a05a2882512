#pragma once
// The render context: what one composite of a document shares across its
// bands, tiles and layers. Built once per render call by Ctx::for_doc, handed
// by reference to every layer step and dropped when the call returns, so
// nothing in it outlives the render; the process-wide caches live elsewhere.
//
// Every per-render cache has its own guard: the vector-mask list, the effect
// maps and their rectangle and the key memo behind mutexes (taken briefly,
// one at a time, never while pixels are computed); the member set, each tone
// table and each compiled vector mask behind a once-cell (the first caller
// builds, the others wait, then all read without a lock). Where both effect
// locks are needed, fx_maps_rect is taken before fx_maps.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "libs/base/once_cell.hpp"
#include "libs/color/color.hpp"
#include "libs/compose/adjust/tones.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/doc/document.hpp"
#include "libs/geom/rect.hpp"
#include "libs/vector/vector_mask.hpp"

namespace marblewick_compose {

namespace pattern {
class PreparedPatterns;
}
namespace effects {
struct FxMaps;
}

struct Ctx;

// The byte budget of the process-wide layer-effect cache: 768 MiB until the
// preferences set it. Read by Ctx::for_doc and by the cache's eviction.
extern std::atomic<std::size_t> FX_CACHE_BUDGET;

// Sets FX_CACHE_BUDGET from the effectCacheMb preference: mb MiB, at least
// 1 MiB (so 0 and 1 both give 1,048,576 bytes); saturates instead of wrapping.
void set_fx_cache_budget_mb(std::uint64_t mb);

// The vector masks compiled during one render: each distinct mask value
// (compared whole: path, fill rule, inversion, enabled, linked, density,
// feather) is compiled once, by the first band that needs it, and shared.
class RenderVectorMasks {
 public:
  // The coverage of the layer's vector mask over `rect` (density applied,
  // feather not), one value per pixel, row by row; all 1 when the layer has
  // no vector mask.
  std::vector<float> values(const marblewick_doc::Layer& layer,
                            const marblewick_geom::Rect& rect) const;

  // The shared compiled form of `mask`, compiled on first request.
  const marblewick_vector::CompiledVectorMask& compiled(
      const marblewick_doc::vector::VectorMask& mask) const;

 private:
  using Cell = marblewick_base::OnceCell<marblewick_vector::CompiledVectorMask>;
  struct Entry {
    marblewick_doc::vector::VectorMask mask;
    std::shared_ptr<Cell> cell;
  };
  mutable std::mutex mutex_;
  mutable std::vector<Entry> entries_;  // insertion order, searched linearly
};

// The identity keys of the document's layers, memoised for one render.
class LayerKeys {
 public:
  // The key of one layer, computed from scratch: SipHash-1-3 with zero keys
  // over the layer's identity stream.
  static std::uint64_t compute(const marblewick_doc::Layer& layer);

  // The key through the context's memo, equal to compute(layer). Only layers
  // of the context's document are memoised (by address: the document is
  // immutable and outlives the context); temporary layers are hashed anew.
  static std::uint64_t identity(const Ctx& ctx, const marblewick_doc::Layer& layer);

 private:
  mutable std::mutex memo_mutex_;
  mutable std::unordered_map<std::uintptr_t, std::uint64_t> memo_;
  mutable marblewick_base::OnceCell<std::unordered_set<std::uintptr_t>> members_;
};

// A Levels or Curves layer of the document with its tone tables, built for
// the context's depth on first use.
struct PreparedTones {
  const marblewick_doc::adjust::Adjustment* adjustment = nullptr;
  marblewick_base::OnceCell<adjust::ToneTables> tables;
};

// At most this many Levels and Curves layers get prepared tone tables.
inline constexpr std::size_t MAX_PREPARED_TONES = 16;

// An effect-map entry of the render: the shared maps and whether they were
// built only around a region (local) rather than for the whole layer.
struct FxMapsEntry {
  std::shared_ptr<const effects::FxMaps> maps;
  bool local = false;
};

struct Ctx {
  // The context of a render of `doc` with the render's pattern cache; both
  // must outlive it. Never fails.
  static Ctx for_doc(const marblewick_doc::Document& doc, pattern::PreparedPatterns& patterns);

  // The context of one layer rendered alone, without a document: RGB at
  // 32-bit float (adjustments are not rounded), the canvas equal to `rect`,
  // the global light of a new document, the prepared tones of the one layer.
  // `patterns` is an empty pattern cache that outlives the context.
  static Ctx standalone(const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect,
                        pattern::PreparedPatterns& patterns);

  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;

  const marblewick_doc::Document* doc = nullptr;  // none in a standalone context
  pattern::PreparedPatterns* patterns = nullptr;  // never null
  marblewick_geom::Rect canvas;  // (0, 0, width, height), sides at most 2^31 − 1
  marblewick_doc::effects::GlobalLight global_light{.angle = 120.0f, .altitude = 30.0f};
  marblewick_color::ColorMode mode = marblewick_color::ColorMode::Rgb;
  marblewick_color::SampleType depth = marblewick_color::SampleType::U8;
  // 1.0 at F32; 1.732 for Bitmap, Grayscale and Duotone at 8 and 16 bits;
  // none otherwise.
  std::optional<float> tone_gamma;
  mutable std::array<PreparedTones, MAX_PREPARED_TONES> tones;
  std::size_t tone_count = 0;  // tones[0, tone_count) are in use
  RenderVectorMasks vector_masks;
  mutable std::mutex fx_maps_mutex;
  mutable std::unordered_map<std::uint64_t, FxMapsEntry> fx_maps;
  mutable std::mutex fx_maps_rect_mutex;
  mutable std::optional<marblewick_geom::Rect> fx_maps_rect;
  LayerKeys layer_keys;
  // The effect maps of the whole document would outgrow FX_CACHE_BUDGET: the
  // effect stage may build maps only around the requested region.
  bool fx_over_budget = false;

  // The prepared tones of `adjustment` (compared by address), when it is one
  // of the context's.
  PreparedTones* tones_for(const marblewick_doc::adjust::Adjustment& adjustment) const;

  // Applies `adjustment` to every pixel of `pixels` in place (alpha kept):
  // Levels and Curves of the document through their prepared tone tables,
  // everything else by the document's mode and depth.
  void apply_adjustment(const marblewick_doc::adjust::Adjustment& adjustment, Buffer& pixels) const;

 private:
  Ctx(const marblewick_doc::Document* document, pattern::PreparedPatterns& patterns,
      std::span<const marblewick_doc::adjust::Adjustment* const> prepared,
      const marblewick_geom::Rect& canvas, const marblewick_doc::effects::GlobalLight& light,
      marblewick_color::ColorMode mode, marblewick_color::SampleType depth);
};

}  // namespace marblewick_compose
