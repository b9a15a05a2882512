// The layer and mask information of a "Layr", "Lr16" or "Lr32" block: the
// layer records with their masks, blending ranges, names and tagged blocks,
// then every channel's compression method and RLE row counts. Pixel data
// is copied as stored.

#include <cstdlib>
#include <vector>

#include "libs/psd/layer.hpp"
#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode {

using error::Limit;

namespace {

// The smallest layer record: rectangle, channel count, blend signature and
// mode, four single bytes and the extra data length.
constexpr std::uint64_t kMinRecordBytes = 34;
constexpr std::uint32_t kMaxChannels = 64;
constexpr std::int16_t kUserMaskId = -2;
constexpr std::int16_t kRealUserMaskId = -3;

struct Channel {
  std::int16_t id = 0;
  std::uint64_t len = 0;
};

// What the channel image data needs of one record.
struct RecordRows {
  std::vector<Channel> channels;
  std::uint64_t layer = 0;
  std::uint64_t user_mask = 0;
  std::uint64_t real_user_mask = 0;
};

// The byte count of the mask parameters a parameter-flags byte announces.
std::uint64_t parameter_bytes(std::uint8_t flags) {
  return (flags & 1 ? 1 : 0) + (flags & 2 ? 8 : 0) + (flags & 4 ? 1 : 0) + (flags & 8 ? 8 : 0);
}

Status mask_parameters(Tx& t) {
  MW_TX_LET(flags, t.u8());
  MW_TX_TRY(t.src.require(parameter_bytes(flags)));
  if (flags & 1) MW_TX_TRY(t.u8());   // user mask density
  if (flags & 2) MW_TX_TRY(t.f64());  // user mask feather
  if (flags & 4) MW_TX_TRY(t.u8());   // vector mask density
  if (flags & 8) MW_TX_TRY(t.f64());  // vector mask feather
  return {};
}

// The real user mask part, when its 18 bytes are there.
Status real_user_mask(Tx& t, std::uint64_t& rows) {
  if (t.src.remaining() < 18) return {};
  MW_TX_TRY(t.raw(2));  // real flags, real background
  MW_TX_LET(top, t.i32());
  MW_TX_TRY(t.i32());
  MW_TX_LET(bottom, t.i32());
  MW_TX_TRY(t.i32());
  rows = row_count(top, bottom);
  return {};
}

}  // namespace

Status Tx::layer_mask(std::uint64_t& user_rows, std::uint64_t& real_rows) {
  if (src.at_end()) return {};
  const auto body = src.data();
  MW_TX_LET(top, i32());
  MW_TX_TRY(i32());
  MW_TX_LET(bottom, i32());
  MW_TX_TRY(i32());
  user_rows = row_count(top, bottom);
  MW_TX_TRY(u8());  // default colour
  MW_TX_LET(flags, u8());
  // The 20-byte form ends with two padding bytes.
  if (src.remaining() < 3) return {};
  if ((flags & 0x10) == 0) return real_user_mask(*this, real_rows);
  if (layer::LayerMask::real_before_parameters(body)) {
    MW_TX_TRY(real_user_mask(*this, real_rows));
    return mask_parameters(*this);
  }
  MW_TX_TRY(mask_parameters(*this));
  return real_user_mask(*this, real_rows);
}

Status Tx::layer_info() {
  MW_TX_LET(stored_count, u16());
  // The sign only says whether the first alpha channel is the merged
  // transparency; −32768 has no 16-bit magnitude.
  const std::uint64_t n =
      static_cast<std::uint64_t>(std::abs(std::int32_t{static_cast<std::int16_t>(stored_count)}));
  MW_TX_TRY(src.require_items(n, kMinRecordBytes));
  if (n == 0) {
    rest();
    return {};
  }

  std::vector<RecordRows> records;
  records.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    RecordRows& record = records.emplace_back();
    MW_TX_LET(top, i32());
    MW_TX_TRY(i32());
    MW_TX_LET(bottom, i32());
    MW_TX_TRY(i32());
    record.layer = row_count(top, bottom);
    MW_TX_LET(channels, u16());
    if (channels > kMaxChannels) return std::unexpected(PsdError::limit(Limit::TooManyChannelsInLayer));
    record.channels.reserve(channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
      MW_TX_LET(id, u16());
      std::uint64_t len = 0;
      if (psb) {
        MW_TX_LET(long_len, f64());
        len = long_len;
      } else {
        MW_TX_LET(short_len, i32());
        len = static_cast<std::uint32_t>(short_len);
      }
      record.channels.push_back({static_cast<std::int16_t>(id), len});
    }
    MW_TX_LET(signature, key());
    if (signature != code("8BIM"))
      return std::unexpected(PsdError::invalid_signature(signature, "8BIM (layer blend mode)"));
    MW_TX_TRY(key());   // blend mode
    MW_TX_TRY(raw(4));  // opacity, clipping, flags, filler
    MW_TX_TRY(sized_region([&record](Tx& extra) -> Status {
      MW_TX_TRY(extra.sized_region([&record](Tx& mask) {
        return mask.layer_mask(record.user_mask, record.real_user_mask);
      }));
      MW_TX_TRY(extra.sized_region([](Tx&) -> Status { return {}; }));  // blending ranges
      MW_TX_TRY(extra.pascal(4));  // name
      return extra.blocks();
    }));
  }

  for (const RecordRows& record : records) {
    for (const Channel& channel : record.channels) {
      if (channel.len == 0) continue;
      if (channel.len == 1) return std::unexpected(PsdError::invalid("channel data length 1"));
      MW_TX_LET(slice, src.sub(channel.len));
      const std::uint64_t rows = channel.id == kUserMaskId       ? record.user_mask
                                 : channel.id == kRealUserMaskId ? record.real_user_mask
                                                                 : record.layer;
      const std::uint64_t before = out.size();
      MW_TX_TRY(nested(slice, depth, [rows](Tx& t) -> Status {
        MW_TX_TRY(t.channel_data(rows, false));
        return {};
      }));
      if (out.size() - before != channel.len) {
        return std::unexpected(
            PsdError::invalid("byte-order conversion changed a structure's length"));
      }
    }
  }
  rest();
  return {};
}

}  // namespace marblewick_psd::tiff::transcode
