#include "libs/compose/stack.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "libs/compose/advanced.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/layer_step.hpp"
#include "libs/compose/multichannel.hpp"
#include "libs/compose/span.hpp"
#include "libs/doc/comps.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose {
namespace {

namespace doc = marblewick_doc;
using doc::advanced::Knockout;
using marblewick_color::SampleType;

bool is_adjustment(const doc::Layer& layer) {
  return std::holds_alternative<doc::adjust::Adjustment>(layer.content);
}

// ⌊v·L + 0.5⌋ ÷ L on every channel: adjustments must not leave values
// between the document's sample levels.
void quantise(Buffer& dst, SampleType depth) {
  if (depth == SampleType::F32) return;
  const float levels = depth == SampleType::U8 ? 255.0f : 32768.0f;
  for (Pixel& p : dst.pixels) {
    for (float& v : p) v = std::floor(v * levels + 0.5f) / levels;
  }
}

// What a knocking-out base shows through: the stack's backdrop for a shallow
// knockout when one was saved, else transparency in an isolated stack, else
// the document's deep-knockout backdrop.
std::optional<Buffer> knockout_target(Knockout knockout, const std::optional<Buffer>& backdrop,
                                      const Buffer& dst, const Ctx& ctx, bool isolated) {
  if (knockout == Knockout::None) return std::nullopt;
  if (knockout == Knockout::Shallow && backdrop) return *backdrop;
  if (isolated) return Buffer::transparent(dst.rect);
  return deep_knockout_target(ctx, dst.rect);
}

// The colour an artboard's background lays under its contents; none for a
// transparent background, or a custom one whose alpha is 0 or less.
std::optional<Pixel> background_rgba(const doc::comps::ArtboardBackground& background) {
  if (std::holds_alternative<doc::comps::BackgroundWhite>(background)) return Pixel{1, 1, 1, 1};
  if (std::holds_alternative<doc::comps::BackgroundBlack>(background)) return Pixel{0, 0, 0, 1};
  if (const auto* custom = std::get_if<doc::comps::BackgroundCustom>(&background)) {
    if (!(custom->value.alpha > 0.0f)) return std::nullopt;
    const std::array<float, 3> rgb = custom->value.to_rgb();
    return Pixel{rgb[0], rgb[1], rgb[2], custom->value.alpha};
  }
  return std::nullopt;
}

}  // namespace

Buffer deep_knockout_target(const Ctx& ctx, const marblewick_geom::Rect& rect) {
  return advanced::deep_target(ctx.doc, rect, multichannel::inks,
                               [&](const doc::Layer& layer, Buffer& buffer) {
                                 composite_layer(layer, {}, buffer, ctx, nullptr, true, false);
                               });
}

void composite_stack_at(std::span<const doc::Layer> layers, Buffer& dst, const Ctx& ctx,
                        bool top_level, bool isolated) {
  std::optional<Buffer> backdrop;
  if (!top_level && std::any_of(layers.begin(), layers.end(), [](const doc::Layer& l) {
        return l.visible && !l.clipped && l.advanced.knockout == Knockout::Shallow;
      })) {
    backdrop = dst;
  }
  std::size_t i = 0;
  while (i < layers.size()) {
    const doc::Layer& base = layers[i];
    std::size_t end = i + 1;
    if (!base.clipped) {
      while (end < layers.size() && layers[end].clipped) ++end;
    }
    const std::span<const doc::Layer> clipped = layers.subspan(i + 1, end - i - 1);
    i = end;
    if (!base.visible) continue;
    const std::optional<Buffer> target =
        knockout_target(base.advanced.knockout, backdrop, dst, ctx, isolated);
    composite_layer(base, clipped, dst, ctx, target ? &*target : nullptr, top_level, isolated);
    if (is_adjustment(base)) quantise(dst, ctx.depth);
  }
}

void composite_artboard(const doc::Layer& group, const doc::comps::Artboard& artboard,
                        std::span<const doc::Layer> clipped, Buffer& dst, const Ctx& ctx,
                        bool isolated) {
  const marblewick_geom::Rect work = artboard.rect.intersect(dst.rect);
  if (work.is_empty()) return;
  const std::int64_t width = work.width();
  const std::int64_t dst_width = dst.width();
  auto dst_row = [&](std::int32_t y) {
    return dst.pixels.begin() + (std::int64_t{y} - dst.rect.y0) * dst_width + (work.x0 - dst.rect.x0);
  };
  Buffer inner = Buffer::transparent(work);
  for (std::int32_t y = work.y0; y < work.y1; ++y) {
    std::copy_n(dst_row(y), width, inner.pixels.begin() + (std::int64_t{y} - work.y0) * width);
  }
  if (const std::optional<Pixel> bg = background_rgba(artboard.background)) {
    const std::vector<Pixel> row(static_cast<std::size_t>(width), *bg);
    for (std::int32_t y = work.y0; y < work.y1; ++y) {
      const std::span<Pixel> target(inner.pixels.data() + (std::int64_t{y} - work.y0) * width,
                                    static_cast<std::size_t>(width));
      blend_span_g(target, row, work.x0, y, 1.0f, 1.0f, marblewick_color::blend::BlendMode::Normal);
    }
  }
  composite_layer_plain(group, clipped, inner, ctx, isolated);
  for (std::int32_t y = work.y0; y < work.y1; ++y) {
    std::copy_n(inner.pixels.begin() + (std::int64_t{y} - work.y0) * width, width, dst_row(y));
  }
}

}  // namespace marblewick_compose
