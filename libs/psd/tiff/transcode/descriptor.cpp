// Action descriptors converted value by value, without building the tree,
// and the two probes for descriptor data whose order or presence has to be
// found out first.

#include <algorithm>

#include "libs/psd/descriptor.hpp"
#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode {

using error::Limit;

namespace {

// The smallest item of each counted list, checked against the bytes left
// before the first element is read.
constexpr std::uint64_t kMinItemBytes = 10;
constexpr std::uint64_t kMinReferenceItemBytes = 8;
constexpr std::uint64_t kMinListValueBytes = 4;
constexpr std::uint64_t kUnitFloatBytes = 8;

PsdError nesting_too_deep() { return PsdError::limit(Limit::DescriptorNesting); }

// Puts `depth` back however the conversion ends, so that a probe that
// fails half-way leaves the counter as it found it.
class DepthScope {
 public:
  explicit DepthScope(Tx& tx) : tx_(tx), saved_(tx.depth) {}
  ~DepthScope() { tx_.depth = saved_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  Tx& tx_;
  std::uint64_t saved_;
};

// A u32 count whose elements of at least `min_bytes` each must fit in the
// bytes left.
PsdResult<std::uint64_t> counted(Tx& tx, std::uint64_t min_bytes) {
  MW_TX_LET(count, tx.i32());
  const std::uint64_t n = static_cast<std::uint32_t>(count);
  MW_TX_TRY(tx.src.require_items(n, min_bytes));
  return n;
}

}  // namespace

Status Tx::descriptor() {
  if (depth > MAX_DEPTH) return std::unexpected(nesting_too_deep());
  DepthScope scope(*this);
  ++depth;
  MW_TX_TRY(unicode());
  MW_TX_TRY(id());
  MW_TX_LET(items, counted(*this, kMinItemBytes));
  for (std::uint64_t i = 0; i < items; ++i) {
    MW_TX_TRY(id());
    MW_TX_TRY(value());
  }
  return {};
}

Status Tx::versioned_descriptor() {
  MW_TX_TRY(i32());
  return descriptor();
}

Status Tx::value() {
  if (depth > MAX_DEPTH) return std::unexpected(nesting_too_deep());
  MW_TX_LET(type, key());
  if (type == code("obj ")) {
    MW_TX_LET(items, counted(*this, kMinReferenceItemBytes));
    for (std::uint64_t i = 0; i < items; ++i) MW_TX_TRY(reference_item());
    return {};
  }
  if (type == code("Objc") || type == code("GlbO")) return descriptor();
  if (type == code("ObAr")) {
    MW_TX_TRY(i32());
    return descriptor();
  }
  if (type == code("VlLs")) {
    MW_TX_LET(values, counted(*this, kMinListValueBytes));
    DepthScope scope(*this);
    ++depth;
    for (std::uint64_t i = 0; i < values; ++i) MW_TX_TRY(value());
    return {};
  }
  if (type == code("doub") || type == code("comp")) {
    MW_TX_TRY(f64());
    return {};
  }
  if (type == code("UntF")) {
    MW_TX_TRY(key());
    MW_TX_TRY(f64());
    return {};
  }
  if (type == code("UnFl")) {
    MW_TX_TRY(key());
    MW_TX_LET(values, counted(*this, kUnitFloatBytes));
    return f64s(values);
  }
  if (type == code("TEXT")) return unicode();
  if (type == code("enum")) {
    MW_TX_TRY(id());
    return id();
  }
  if (type == code("long")) {
    MW_TX_TRY(i32());
    return {};
  }
  if (type == code("bool")) {
    MW_TX_TRY(u8());
    return {};
  }
  if (type == code("type") || type == code("GlbC")) return class_();
  if (type == code("alis") || type == code("Pth ") || type == code("tdta")) {
    MW_TX_LET(len, i32());
    return raw(static_cast<std::uint32_t>(len));
  }
  return std::unexpected(PsdError::unsupported("descriptor OSType " + descriptor::quoted(type)));
}

Status Tx::reference_item() {
  MW_TX_LET(form, key());
  if (form == code("Clss")) return class_();
  if (form == code("Enmr")) {
    MW_TX_TRY(class_());
    MW_TX_TRY(id());
    return id();
  }
  if (form == code("Idnt") || form == code("indx") || form == code("rele")) {
    MW_TX_TRY(class_());
    MW_TX_TRY(i32());
    return {};
  }
  if (form == code("name")) {
    MW_TX_TRY(class_());
    return unicode();
  }
  if (form == code("prop")) {
    MW_TX_TRY(class_());
    return id();
  }
  return std::unexpected(PsdError::unsupported("reference item type " + descriptor::quoted(form)));
}

Status Tx::type_descriptor(std::uint8_t version) {
  // Some little-endian files keep the text and warp descriptors of type
  // layers big-endian: the u16 version and the descriptor version 16 give
  // them away.
  const std::array<std::uint8_t, 6> big_endian_mark{0, version, 0, 0, 0, 0x10};
  const auto ahead = src.rest();
  const bool stored_big =
      from_le && ahead.size() >= 6 && std::equal(big_endian_mark.begin(), big_endian_mark.end(),
                                                  ahead.begin());
  const bool source_le = from_le && !stored_big;
  Tx inner(io::Reader(ahead, source_le), source_le, to_le, psb, depth, io::Bytes{});
  MW_TX_TRY(inner.u16());
  MW_TX_TRY(inner.versioned_descriptor());
  MW_TX_TRY(src.skip(inner.src.pos()));
  out.insert(out.end(), inner.out.begin(), inner.out.end());
  warnings.insert(warnings.end(), inner.warnings.begin(), inner.warnings.end());
  return {};
}

bool Tx::descriptor_shaped() {
  const io::Reader start = src;
  const std::uint64_t written = out.size();
  const auto ends_in_zeros = [this] {
    const auto left = src.rest();
    return left.size() < 4 && std::all_of(left.begin(), left.end(),
                                          [](std::uint8_t b) { return b == 0; });
  };
  if (versioned_descriptor() && ends_in_zeros()) return true;
  src = start;
  out.resize(written);
  if (i32() && versioned_descriptor() && ends_in_zeros()) return true;
  src = start;
  out.resize(written);
  return false;
}

}  // namespace marblewick_psd::tiff::transcode
