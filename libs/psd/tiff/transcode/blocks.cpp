// Lists of tagged blocks: each block's body goes to the converter its key
// names; a block without one, or whose converter fails, is kept as stored
// (little → big, marked by its reversed signature) or dropped (big →
// little), with a warning where something is lost.

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "libs/base/utf8.hpp"
#include "libs/psd/tagged.hpp"
#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode {

using error::Limit;

namespace {

constexpr Code kSig = code("8BIM");
constexpr Code kSigLong = code("8B64");
constexpr Code kSigReversed = code("MIB8");
constexpr Code kSigLongReversed = code("46B8");

bool is_reversed_sig(std::span<const std::uint8_t> at) {
  return at.size() >= 4 && (std::equal(kSigReversed.begin(), kSigReversed.end(), at.begin()) ||
                            std::equal(kSigLongReversed.begin(), kSigLongReversed.end(),
                                       at.begin()));
}

bool is_plain_sig(std::span<const std::uint8_t> at) {
  return at.size() >= 4 && (std::equal(kSig.begin(), kSig.end(), at.begin()) ||
                            std::equal(kSigLong.begin(), kSigLong.end(), at.begin()));
}

// The signatures a list may hold as stored: reversed ones in little-endian
// data; in big-endian data plain ones and the reversed ones of blocks kept
// in little-endian layout.
bool accepted_sig(std::span<const std::uint8_t> at, bool from_le) {
  return is_reversed_sig(at) || (!from_le && is_plain_sig(at));
}

// The padding after a block: none at the end, everything when fewer than 4
// bytes are left, otherwise the first of 0 to 3 bytes after which a
// signature starts (0 when none does).
std::uint64_t padding_before_next(std::span<const std::uint8_t> left, bool from_le) {
  if (left.size() < 4) return left.size();
  for (std::uint64_t n = 0; n < 4 && n + 4 <= left.size(); ++n) {
    if (accepted_sig(left.subspan(n), from_le)) return n;
  }
  return 0;
}

std::string key_text(Code k) { return marblewick_base::to_valid_utf8(k); }

enum class Outcome : std::uint8_t { Converted, NotConverted, Failed };

}  // namespace

bool Tx::block_converter(Code k, Status& result) {
  const auto is = [&k](std::initializer_list<const char*> keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&k](const char* text) { return std::equal(k.begin(), k.end(), text); });
  };
  const auto versioned_after = [this](auto&& head) -> Status {
    MW_TX_TRY(head());
    return versioned_descriptor();
  };
  if (is({"Layr", "Lr16", "Lr32"})) {
    result = layer_info();
  } else if (is({"lrFX"})) {
    result = legacy_effects();
  } else if (is({"FXid", "FEid"})) {
    result = filter_effects();
  } else if (is({"Anno"})) {
    result = annotations();
  } else if (is({"TySh"})) {
    result = type_layer();
  } else if (is({"grdm"})) {
    result = gradient_map();
  } else if (is({"curv"})) {
    result = curves();
  } else if (is({"shmd"})) {
    result = metadata_setting();
  } else if (is({"lnk2", "lnk3", "lnkD", "lnkE"})) {
    result = linked_layers();
  } else if (is({"Patt", "Pat2", "Pat3"})) {
    result = patterns();
  } else if (is({"vmsk", "vsms"})) {
    result = [this]() -> Status {
      MW_TX_TRY(i32s(2));  // version, flags
      return path_records();
    }();
  } else if (is({"levl"})) {
    result = [this]() -> Status {
      MW_TX_TRY(u16());
      if (u16s_upto(145) == 145 && src.remaining() >= 4) MW_TX_TRY(key());
      u16s_to_end();
      return {};
    }();
  } else if (is({"PlLd"})) {
    result = [this]() -> Status {
      MW_TX_TRY(key());      // type
      MW_TX_TRY(i32());      // version
      MW_TX_TRY(pascal(1));  // unique id
      MW_TX_TRY(i32s(4));    // page, page count, anti-alias, placed type
      MW_TX_TRY(f64s(8));    // transform
      MW_TX_TRY(i32());      // warp version
      return versioned_descriptor();
    }();
  } else if (is({"SoLd", "SoLE"})) {
    result = versioned_after([this]() -> Status {
      MW_TX_TRY(key());
      MW_TX_TRY(i32());
      return {};
    });
  } else if (is({"CAI ", "lfx2", "lfxs", "lmfx", "vogk"})) {
    result = versioned_after([this]() -> Status {
      MW_TX_TRY(i32());
      return {};
    });
  } else if (is({"CgEd", "GdFl", "GenI", "OCIO", "PtFl", "PxSD", "SoCo", "artb", "artd", "blwh",
                 "cinf", "cust", "extn", "pths", "vibA", "vstk"})) {
    result = versioned_descriptor();
  } else if (is({"clrL"})) {
    result = versioned_after([this]() -> Status {
      MW_TX_TRY(u16());
      return {};
    });
  } else if (is({"vscg"})) {
    result = versioned_after([this]() -> Status {
      MW_TX_TRY(key());
      return {};
    });
  } else if (is({"luni"})) {
    result = unicode();
  } else if (is({"lnsr"})) {
    result = status_of(key());
  } else if (is({"lspf", "lyid", "lyvr", "sn2P", "vowv"})) {
    result = status_of(i32());
  } else if (is({"post", "thrs"})) {
    result = status_of(u16());
  } else if (is({"clbl", "iOpa", "infx", "knko", "lmgm", "tsly", "vmgm"})) {
    result = status_of(u8());
  } else if (is({"lsct", "lsdk"})) {
    result = [this]() -> Status {
      MW_TX_TRY(i32());  // divider type
      if (src.remaining() >= 8) {
        MW_TX_TRY(key());  // signature
        MW_TX_TRY(key());  // blend mode
      }
      if (src.remaining() >= 4) MW_TX_TRY(i32());  // sub-type
      return {};
    }();
  } else if (is({"blnc"})) {
    u16s_upto(9);
    result = {};
  } else if (is({"brit"})) {
    u16s_upto(3);
    result = {};
  } else if (is({"lclr"})) {
    u16s_upto(4);
    result = {};
  } else if (is({"LMsk"})) {
    u16s_upto(6);
    result = {};
  } else if (is({"brst"})) {
    u32s_to_end();
    result = {};
  } else if (is({"FMsk", "mixr", "selc"})) {
    u16s_to_end();
    result = {};
  } else if (is({"hue2"})) {
    result = [this]() -> Status {
      MW_TX_TRY(u16());
      MW_TX_TRY(raw(2));
      u16s_to_end();
      return {};
    }();
  } else if (is({"expA"})) {
    result = [this]() -> Status {
      MW_TX_TRY(u16());
      for (int i = 0; i < 3; ++i) MW_TX_TRY(f32());
      return {};
    }();
  } else if (is({"phfl"})) {
    result = [this]() -> Status {
      MW_TX_LET(version, u16());
      if (version == 2) {
        MW_TX_TRY(u16s(5));  // colour space and components
        MW_TX_TRY(i32());    // density
        MW_TX_TRY(u8());
        return {};
      }
      if (version == 3) {
        MW_TX_TRY(i32s(4));
        MW_TX_TRY(u8());
        return {};
      }
      return std::unexpected(PsdError::unsupported(fmt::format("zovov filter version {}", version)));
    }();
  } else if (is({"fxrp"})) {
    while (src.remaining() >= 8) (void)f64();
    result = {};
  } else if (is({"nvrt", "Txt2"})) {
    result = {};
  } else {
    return false;
  }
  return true;
}

Status Tx::kept_le_block() {
  // A block an earlier little → big run kept in little-endian layout: its
  // signature, canonical key and big-endian length frame a body still in
  // little-endian order.
  MW_TX_LET(signature, src.array());
  MW_TX_LET(stored_key, src.array());
  const bool long_len = tagged::uses_long_length(psb, stored_key);
  MW_TX_LET(len, src.len_field(long_len));
  MW_TX_LET(body, src.bytes_u64(len));
  out.insert(out.end(), signature.begin(), signature.end());
  if (to_le) {
    out.insert(out.end(), stored_key.rbegin(), stored_key.rend());
  } else {
    out.insert(out.end(), stored_key.begin(), stored_key.end());
  }
  put_number(len, long_len ? 8 : 4);
  out.insert(out.end(), body.begin(), body.end());
  return raw(padding_before_next(src.rest(), from_le));
}

Status Tx::blocks() {
  while (true) {
    const auto ahead = src.rest();
    if (ahead.size() < 12 || !accepted_sig(ahead, from_le)) {
      rest();
      return {};
    }
    if (!from_le && is_reversed_sig(ahead)) {
      MW_TX_TRY(kept_le_block());
      continue;
    }

    const std::uint64_t block_at = out.size();
    MW_TX_LET(signature, key());
    MW_TX_LET(block_key, key());
    const bool long_len = tagged::uses_long_length(psb, block_key);
    const std::uint64_t field = long_len ? 8 : 4;
    MW_TX_LET(stored_len, src.len_field(long_len));
    const std::uint64_t len_at = out.size();
    out.resize(len_at + field);
    const std::uint64_t body_at = out.size();
    MW_TX_LET(body, src.sub(stored_len));
    const auto stored_body = body.data();

    Outcome outcome = Outcome::Converted;
    PsdError failure = PsdError::invalid("");
    const Status converted = nested(body, depth + 1, [&](Tx& t) -> Status {
      if (t.depth > MAX_DEPTH) return std::unexpected(PsdError::limit(Limit::TaggedBlockNesting));
      if (stored_len == 0) return {};
      Status result;
      if (t.block_converter(block_key, result)) {
        MW_TX_TRY(std::move(result));
      } else if (from_le == to_le || !t.descriptor_shaped()) {
        outcome = Outcome::NotConverted;
        return {};
      }
      t.rest();
      return {};
    });
    if (!converted) {
      outcome = Outcome::Failed;
      failure = converted.error();
    }

    const std::uint64_t padding = padding_before_next(src.rest(), from_le);
    MW_TX_LET(padding_bytes, src.bytes_u64(padding));
    const std::string what = fmt::format("{} block ({} bytes)", key_text(block_key), stored_len);

    if (outcome == Outcome::Converted) {
      const std::uint64_t written = out.size() - body_at;
      if (!long_len && written > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(PsdError::limit(Limit::StructureTooLarge));
      patch_number(len_at, written, field);
      out.insert(out.end(), padding_bytes.begin(), padding_bytes.end());
      continue;
    }
    if (outcome == Outcome::Failed && from_le == to_le) {
      return std::unexpected(
          PsdError::invalid(fmt::format("{} block: {}", key_text(block_key), failure.message())));
    }
    if (to_le && !from_le) {
      // A big-endian body we cannot walk would be misread in a
      // little-endian file: leave the block out.
      out.resize(block_at);
      warnings.push_back(outcome == Outcome::Failed
                             ? fmt::format("{} dropped: {}", what, failure.message())
                             : what + " dropped: its layout is unknown and cannot be converted to "
                                      "the file's byte order");
      continue;
    }
    // Kept as stored: equal orders copy it; little → big marks it with the
    // reversed signature so that its body is known to be little-endian.
    out.resize(body_at);
    if (from_le && !to_le) {
      const Code& mark = signature == kSigLong ? kSigLongReversed : kSigReversed;
      std::copy(mark.begin(), mark.end(), out.begin() + static_cast<std::ptrdiff_t>(block_at));
      if (outcome == Outcome::Failed) {
        warnings.push_back(
            fmt::format("{} kept as stored, in little-endian layout: {}", what, failure.message()));
      }
    }
    patch_number(len_at, stored_len, field);
    out.insert(out.end(), stored_body.begin(), stored_body.end());
    out.insert(out.end(), padding_bytes.begin(), padding_bytes.end());
  }
}

PsdResult<Converted> transcode_blocks(std::span<const std::uint8_t> bytes, bool large,
                                      bool from_le, bool to_le, std::uint64_t budget) {
  auto made = Tx::with_room(bytes, from_le, to_le, large, budget);
  if (!made) return std::unexpected(made.error());
  Tx& tx = *made;
  MW_TX_TRY(tx.blocks());
  return Converted{std::move(tx.out), std::move(tx.warnings)};
}

}  // namespace marblewick_psd::tiff::transcode
