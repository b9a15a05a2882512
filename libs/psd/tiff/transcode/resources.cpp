// Image resources of the PSD resources tag, converted resource by resource;
// the resources whose layout is published are walked, the rest copied.

#include <limits>

#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode {

using error::Limit;

namespace {

constexpr std::uint16_t kResolutionInfo = 1005;
constexpr std::uint16_t kLayerState = 1024;
constexpr std::uint16_t kLayerGroups = 1026;
constexpr std::uint16_t kGridAndGuides = 1032;
constexpr std::uint16_t kGlobalAngle = 1037;
constexpr std::uint16_t kGlobalAltitude = 1049;
constexpr std::uint16_t kVersionInfo = 1057;
constexpr std::uint16_t kLayerSelectionIds = 1069;
constexpr std::uint16_t kFirstPath = 2000;
constexpr std::uint16_t kLastPath = 2997;

bool starts_with(std::span<const std::uint8_t> at, const char (&text)[5]) {
  const Code c = code(text);
  return at.size() >= 4 && std::equal(c.begin(), c.end(), at.begin());
}

bool resource_sig(std::span<const std::uint8_t> at, bool from_le) {
  const bool reversed = starts_with(at, "MIB8") || starts_with(at, "46B8");
  return reversed || (!from_le && (starts_with(at, "8BIM") || starts_with(at, "8B64")));
}

Status resource_data(Tx& t, std::uint16_t id) {
  switch (id) {
    case kResolutionInfo:
      MW_TX_TRY(t.i32());
      MW_TX_TRY(t.u16s(2));
      MW_TX_TRY(t.i32());
      return t.u16s(2);
    case kLayerState:
    case kLayerGroups:
      t.u16s_to_end();
      return {};
    case kGridAndGuides: {
      MW_TX_TRY(t.i32s(3));  // version, grid cycles
      MW_TX_LET(guides, t.i32());
      const std::uint64_t n = static_cast<std::uint32_t>(guides);
      for (std::uint64_t i = 0; i < n && t.src.remaining() >= 5; ++i) {
        MW_TX_TRY(t.i32());  // position
        MW_TX_TRY(t.u8());   // direction
      }
      return {};
    }
    case kGlobalAngle:
    case kGlobalAltitude:
      MW_TX_TRY(t.i32());
      return {};
    case kVersionInfo:
      MW_TX_TRY(t.i32());
      MW_TX_TRY(t.u8());
      MW_TX_TRY(t.unicode());  // writer name
      MW_TX_TRY(t.unicode());  // reader name
      MW_TX_TRY(t.i32());
      return {};
    case kLayerSelectionIds:
      MW_TX_TRY(t.u16());
      t.u32s_to_end();
      return {};
    default:
      // The clipping path name (2999) is a Pascal string, not path
      // records: it is copied like every resource without a layout here.
      if (id >= kFirstPath && id <= kLastPath) return t.path_records();
      return {};
  }
}

}  // namespace

PsdResult<Converted> transcode_resources(std::span<const std::uint8_t> bytes, bool from_le,
                                         bool to_le, std::uint64_t budget) {
  auto made = Tx::with_room(bytes, from_le, to_le, false, budget);
  if (!made) return std::unexpected(made.error());
  Tx& tx = *made;
  while (tx.src.remaining() >= 12 && resource_sig(tx.src.rest(), from_le)) {
    MW_TX_TRY(tx.key());  // signature
    MW_TX_LET(id, tx.u16());
    MW_TX_TRY(tx.pascal(2));  // name
    MW_TX_LET(size, tx.src.u32());
    const std::uint64_t size_at = tx.out.size();
    tx.out.resize(size_at + 4);
    MW_TX_LET(data, tx.src.sub(size));
    MW_TX_TRY(tx.nested(data, tx.depth, [id](Tx& t) -> Status {
      MW_TX_TRY(resource_data(t, id));
      t.rest();
      return {};
    }));
    const std::uint64_t written = tx.out.size() - (size_at + 4);
    if (written > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(PsdError::limit(Limit::StructureTooLarge));
    tx.patch_number(size_at, written, 4);
    if (size % 2 == 1 && tx.src.remaining() > 0) MW_TX_TRY(tx.raw(1));
  }
  tx.rest();
  return Converted{std::move(tx.out), std::move(tx.warnings)};
}

}  // namespace marblewick_psd::tiff::transcode
