#include "libs/raw/rw2.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "libs/base/num_cast.hpp"
#include "libs/raw/bytes.hpp"
#include "libs/raw/par.hpp"

namespace marblewick_raw::rw2 {

namespace {

constexpr std::uint64_t kSection = 16384;

std::unexpected<RawError> malformed(const char* t) { return std::unexpected(RawError::malformed(t)); }
std::unexpected<RawError> unsupported(std::string t) { return std::unexpected(RawError::unsupported(std::move(t))); }

// The raw data from its offset to the end of the file, read through the
// section rotation; bytes beyond the end read as 0.
struct Sections {
  ByteView data;
  std::uint8_t physical(std::uint64_t at) const { return data.u8(at).value_or(0); }
  std::uint8_t logical(std::uint64_t x) const {
    const std::uint64_t section = x / kSection;
    return physical(section * kSection + (x % kSection + 8184) % kSection);
  }
};

void packed_rows(const Sections& s, std::span<std::uint16_t> out, std::uint64_t first_row, std::uint64_t width,
                 std::uint32_t bits, std::uint64_t p) {
  const std::uint64_t row_size = width / p * 16;
  const std::uint64_t rows = out.size() / width;
  for (std::uint64_t r = 0; r < rows; ++r) {
    const std::uint64_t start = (first_row + r) * row_size;
    for (std::uint64_t block = 0; block < width / p; ++block) {
      std::uint64_t lo = 0, hi = 0;
      for (int b = 0; b < 8; ++b) lo |= std::uint64_t{s.logical(start + 16 * block + b)} << (8 * b);
      for (int b = 0; b < 8; ++b) hi |= std::uint64_t{s.logical(start + 16 * block + 8 + b)} << (8 * b);
      for (std::uint64_t j = 0; j < p; ++j) {
        const unsigned at = static_cast<unsigned>(j * bits);
        std::uint64_t v;
        if (at + bits <= 64) v = lo >> at;
        else if (at >= 64) v = hi >> (at - 64);
        else v = lo >> at | hi << (64 - at);
        out[r * width + block * p + j] = static_cast<std::uint16_t>(v & ((1u << bits) - 1));
      }
    }
  }
}

class CompressedBits {
 public:
  CompressedBits(const Sections& s, std::uint64_t row_start)
      : s_(s), c_(131072 - 8 * (row_start % kSection)), section_(row_start / kSection) {}
  std::uint32_t read(unsigned n) {
    if (c_ < n) {
      c_ = c_ + 131072 - n;
      ++section_;
    } else {
      c_ -= n;
    }
    const std::uint64_t k = (c_ / 8) ^ 0x3FF0;
    const std::uint64_t q = section_ * kSection + (k + 8184) % kSection;
    const std::uint32_t word = s_.physical(q) + 256u * s_.physical(q + 1);
    return (word >> (c_ % 8)) & ((1u << n) - 1);
  }

 private:
  const Sections& s_;
  std::uint64_t c_;
  std::uint64_t section_;
};

void compressed_rows(const Sections& s, std::span<std::uint16_t> out, std::uint64_t first_row, std::uint64_t width) {
  const std::uint64_t row_size = width / 14 * 16;
  const std::uint64_t rows = out.size() / width;
  for (std::uint64_t r = 0; r < rows; ++r) {
    CompressedBits bits(s, (first_row + r) * row_size);
    int shift = 0;
    for (std::uint64_t block = 0; block < width / 14; ++block) {
      std::int32_t pred[2] = {0, 0};
      std::uint32_t nz[2] = {0, 0};
      for (int i = 0; i < 14; ++i) {
        const int k = i % 2;
        if (i % 3 == 2) shift = 4 >> (3 - static_cast<int>(bits.read(2)));
        if (nz[k] != 0) {
          const std::int32_t j = static_cast<std::int32_t>(bits.read(8));
          if (j != 0) {
            std::int32_t t = pred[k] - (128 << shift);
            if (t < 0 || shift == 4) t &= (1 << shift) - 1;
            pred[k] = (j << shift) + t;
          }
        } else {
          nz[k] = bits.read(8);
          if (nz[k] != 0 || i > 11) pred[k] = static_cast<std::int32_t>(nz[k] << 4 | bits.read(4));
        }
        out[r * width + block * 14 + static_cast<std::uint64_t>(i)] = static_cast<std::uint16_t>(pred[k]);
      }
    }
  }
}

}  // namespace

std::expected<sensor::Sensor, RawError> decode(const tiff::Tiff& t, const Limits& limits) {
  const auto ifd0 = t.ifd_at(t.first_ifd);
  if (!ifd0) return malformed("RW2 has no IFD0");
  const auto value = [&](std::uint16_t tag) -> std::optional<std::uint32_t> {
    const tiff::IfdEntry* e = ifd0->find(tag);
    return e ? t.uint(*e, 0) : std::nullopt;
  };
  const auto format = value(45);
  if (!format || (*format < 3 || *format > 5)) {
    return unsupported(fmt::format("Panasonic RW2 raw format {} (vendor-compressed) is not decoded yet",
                                   format ? std::to_string(*format) : std::string("unknown")));
  }
  const auto width = value(2);
  if (!width) return malformed("RW2 has no sensor width");
  const auto height = value(3);
  if (!height) return malformed("RW2 has no sensor height");
  if (auto ok = limits.check(*width, *height, 2); !ok) return std::unexpected(ok.error());
  const std::uint32_t bits = value(10).value_or(12);
  static constexpr const char* kPatterns[] = {"RGGB", "GRBG", "GBRG", "BGGR"};
  const auto code = value(9);
  if (!code || *code < 1 || *code > 4) return unsupported("Panasonic RW2 without a CFA pattern");
  const auto cfa = sensor::Cfa::bayer(kPatterns[*code - 1]);
  if (!cfa) return malformed("bad CFA");
  auto offset = value(280);
  if (!offset) offset = value(273);
  if (!offset) return malformed("RW2 has no raw data offset");
  if (*offset > t.data.size()) return malformed("RW2 raw data lies outside the file");

  const bool packed = *format == 5;
  std::uint64_t p = 14;
  if (packed) {
    if (bits != 12 && bits != 14) return unsupported(fmt::format("Panasonic RW2 with {}-bit samples", bits));
    p = bits == 12 ? 10 : 9;
  } else if (bits != 12) {
    return unsupported(fmt::format("Panasonic RW2 with {}-bit compressed samples", bits));
  }
  if (*width % p != 0) {
    return unsupported(fmt::format("Panasonic RW2 {} pixels wide (not whole {}-pixel blocks)", *width, p));
  }
  const std::uint64_t row_size = *width / p * 16;
  const std::uint64_t need = row_size * *height;
  const std::uint64_t have = t.data.size() - *offset;
  if (have < (need > kSection ? need - kSection : 0)) return malformed("RW2 raw data is truncated");
  if (auto ok = admit_memory(std::uint64_t{*width} * *height * 2); !ok) return std::unexpected(ok.error());

  sensor::Sensor s;
  s.format = sensor::RawFormat::Rw2;
  s.width = *width;
  s.height = *height;
  s.samples.assign(static_cast<std::size_t>(s.width * s.height), 0);
  const Sections sections{ByteView(t.data.subspan(static_cast<std::size_t>(*offset)))};
  const std::size_t rows = par::rows_per_chunk(*width);
  par::chunks_mut(std::span<std::uint16_t>(s.samples), rows * *width, [&](std::size_t k, std::span<std::uint16_t> chunk) {
    if (packed) packed_rows(sections, chunk, k * rows, *width, bits, p);
    else compressed_rows(sections, chunk, k * rows, *width);
  });

  s.cfa = *cfa;
  const float offset_black = packed ? 0.0f : 15.0f;
  const auto r = value(28), g = value(29), b = value(30);
  if (r && g && b) {
    const float by_colour[3] = {*r + offset_black, *g + offset_black, *b + offset_black};
    const auto phase = cfa->phase(0, 0);
    s.black = {{by_colour[std::min<std::uint8_t>(phase[0], 2)], by_colour[std::min<std::uint8_t>(phase[1], 2)],
                by_colour[std::min<std::uint8_t>(phase[2], 2)], by_colour[std::min<std::uint8_t>(phase[3], 2)]},
               {}, {}, 2, 2};
  } else {
    s.black = sensor::BlackLevels::uniform(0);
    s.notes.push_back("RW2: black level not recorded; assumed 0");
  }
  const float top = static_cast<float>((1u << bits) - 1);
  for (int c = 0; c < 3; ++c) {
    const auto w = value(static_cast<std::uint16_t>(14 + c));
    s.white[c] = w && *w > 0 ? std::min(static_cast<float>(*w), top) : top;
  }
  const auto wr = value(36), wg = value(37), wb = value(38);
  if (wr && wg && wb && *wg > 0) {
    const double mr = static_cast<double>(*wr) / *wg, mb = static_cast<double>(*wb) / *wg;
    if (mr >= 0.25 && mr < 8 && mb >= 0.25 && mb < 8) s.camera_multipliers = color::Vec3{mr, 1, mb};
  }
  s.active_area = {0, 0, s.width, s.height};
  s.crop = s.active_area;
  const auto top_b = value(4), left_b = value(5), bottom_b = value(6), right_b = value(7);
  if (top_b && left_b && bottom_b && right_b && *left_b < *right_b && *top_b < *bottom_b) {
    const std::uint64_t right = std::min<std::uint64_t>(s.width, *right_b);
    const std::uint64_t bottom = std::min<std::uint64_t>(s.height, *bottom_b);
    const sensor::Area crop{*left_b, *top_b, right > *left_b ? right - *left_b : 0,
                            bottom > *top_b ? bottom - *top_b : 0};
    if (crop.width != 0 && crop.height != 0) s.crop = crop;
  }
  s.make = t.tag_ascii(ifd0->entries, 271);
  s.model = t.tag_ascii(ifd0->entries, 272);
  const auto o = value(274);
  s.orientation = o && *o >= 1 && *o <= 8 ? static_cast<std::uint16_t>(*o) : 1;
  return s;
}

}  // namespace marblewick_raw::rw2
