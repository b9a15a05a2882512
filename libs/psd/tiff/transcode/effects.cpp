// The legacy layer effects block and the smart-filter effects blocks, walked
// field by field; pixel data is copied as stored.

#include <algorithm>

#include <fmt/format.h>

#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode {

using error::Limit;

namespace {

// Colour space and four components.
Status colour(Tx& t) { return t.u16s(5); }

// Signature and blend mode key.
Status blend_mode(Tx& t) {
  MW_TX_TRY(t.key());
  MW_TX_TRY(t.key());
  return {};
}

// The native colour some versions add when `min_left` bytes remain.
Status optional_colour(Tx& t, std::uint64_t min_left) {
  if (t.src.remaining() >= min_left) return colour(t);
  return {};
}

// The most channels a filter-effects item may list.
constexpr std::uint32_t kMaxFilterChannels = 64;

}  // namespace

Status Tx::legacy_effect(Code k) {
  if (k == code("cmnS")) {
    MW_TX_TRY(i32());  // version
    MW_TX_TRY(u8());   // visible
    MW_TX_TRY(u16());  // unused
    return {};
  }
  if (k == code("dsdw") || k == code("isdw")) {
    MW_TX_TRY(i32s(5));  // version, blur, intensity, angle, distance
    MW_TX_TRY(colour(*this));
    MW_TX_TRY(blend_mode(*this));
    MW_TX_TRY(raw(3));  // enabled, use global angle, opacity
    return optional_colour(*this, 10);
  }
  if (k == code("oglw")) {
    MW_TX_TRY(i32s(3));  // version, blur, intensity
    MW_TX_TRY(colour(*this));
    MW_TX_TRY(blend_mode(*this));
    MW_TX_TRY(raw(2));  // enabled, opacity
    return optional_colour(*this, 10);
  }
  if (k == code("iglw")) {
    MW_TX_TRY(i32s(3));
    MW_TX_TRY(colour(*this));
    MW_TX_TRY(blend_mode(*this));
    MW_TX_TRY(raw(2));
    if (src.remaining() < 11) return {};
    MW_TX_TRY(u8());  // invert
    return colour(*this);
  }
  if (k == code("bevl")) {
    MW_TX_TRY(i32s(4));  // version, angle, strength, blur
    MW_TX_TRY(blend_mode(*this));  // highlight
    MW_TX_TRY(blend_mode(*this));  // shadow
    MW_TX_TRY(colour(*this));
    MW_TX_TRY(colour(*this));
    MW_TX_TRY(raw(6));  // style, opacities, enabled, global angle, up or down
    if (src.remaining() < 20) return {};
    MW_TX_TRY(colour(*this));  // real highlight
    return colour(*this);      // real shadow
  }
  if (k == code("sofi")) {
    MW_TX_TRY(i32());
    MW_TX_TRY(blend_mode(*this));
    MW_TX_TRY(colour(*this));
    MW_TX_TRY(raw(2));  // opacity, enabled
    return optional_colour(*this, 10);
  }
  return {};
}

Status Tx::legacy_effects() {
  MW_TX_TRY(u16());  // version
  MW_TX_LET(count, u16());
  for (std::uint32_t i = 0; i < count && src.remaining() >= 12; ++i) {
    MW_TX_TRY(key());  // signature
    MW_TX_LET(effect_key, key());
    MW_TX_TRY(sized_region([effect_key](Tx& t) { return t.legacy_effect(effect_key); }));
  }
  return {};
}

Status Tx::effects_plane(std::uint64_t rows) {
  return long_region([rows](Tx& t) { return t.channel_data(rows, true); });
}

Status Tx::filter_effects_item_body() {
  while (!src.at_end()) {
    MW_TX_TRY(pascal(1));  // effect id
    MW_TX_TRY(i32());      // version
    MW_TX_TRY(long_region([](Tx& t) -> Status {
      MW_TX_LET(top, t.i32());
      MW_TX_TRY(t.i32());
      MW_TX_LET(bottom, t.i32());
      MW_TX_TRY(t.i32());
      MW_TX_TRY(t.i32());  // depth
      MW_TX_LET(channels, t.i32());
      if (static_cast<std::uint32_t>(channels) > kMaxFilterChannels)
        return std::unexpected(PsdError::limit(Limit::FilterEffectsChannels));
      // The colour channels, the user mask and the sheet mask.
      const std::uint64_t rows = row_count(top, bottom);
      for (std::int32_t c = 0; c < channels + 2; ++c) {
        MW_TX_LET(written, t.i32());
        if (written != 0) MW_TX_TRY(t.effects_plane(rows));
      }
      return {};
    }));
    if (src.at_end()) break;
    MW_TX_LET(has_mask, u8());
    if (has_mask == 0) continue;
    MW_TX_LET(top, i32());
    MW_TX_TRY(i32());
    MW_TX_LET(bottom, i32());
    MW_TX_TRY(i32());
    MW_TX_TRY(effects_plane(row_count(top, bottom)));
  }
  return {};
}

Status Tx::filter_effects() {
  MW_TX_TRY(i32());  // version
  while (true) {
    MW_TX_TRY(src.require(8));
    io::Reader probe = src;
    const std::uint64_t len = *probe.u64();
    MW_TX_TRY(long_region([](Tx& t) { return t.filter_effects_item_body(); }));
    MW_TX_TRY(raw(std::min(src.remaining(), io::padding_for(len, 4))));
    const auto left = src.rest();
    if (left.empty()) return {};
    if (left.size() < 4 &&
        std::all_of(left.begin(), left.end(), [](std::uint8_t b) { return b == 0; }))
      return {};
    if (left.size() < 8) {
      return std::unexpected(PsdError::invalid(
          fmt::format("filter effects: {} unexpected bytes after the data", left.size())));
    }
  }
}

}  // namespace marblewick_psd::tiff::transcode
