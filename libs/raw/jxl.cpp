// JPEG XL DNG tiles through libjxl: no parallel runner (the segment is
// already one task of the pool) and a memory manager that refuses
// allocations past the tile's budget.

#include <jxl/decode.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "libs/base/num_cast.hpp"
#include "libs/raw/sensor/tiles.hpp"

namespace marblewick_raw::sensor {

namespace {

using marblewick_base::checked_mul;

std::unexpected<RawError> malformed(std::string text) { return std::unexpected(RawError::malformed(std::move(text))); }

// Counts the bytes libjxl holds and refuses any allocation past the cap.
// Each block carries its size in front.
struct Budget {
  std::uint64_t cap = 0;
  std::uint64_t used = 0;
};

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* budget_alloc(void* opaque, size_t size) {
  auto* b = static_cast<Budget*>(opaque);
  if (size > b->cap - b->used || size > SIZE_MAX - kHeader) return nullptr;
  auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!p) return nullptr;
  *reinterpret_cast<std::size_t*>(p) = size;
  b->used += size;
  return p + kHeader;
}

void budget_free(void* opaque, void* address) {
  if (!address) return;
  auto* b = static_cast<Budget*>(opaque);
  auto* p = static_cast<unsigned char*>(address) - kHeader;
  b->used -= *reinterpret_cast<std::size_t*>(p);
  std::free(p);
}

struct DecoderFree {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

}  // namespace

std::expected<std::vector<std::uint16_t>, RawError> jpeg_xl_tile(const SegmentContext& c, const Segment& s,
                                                                 std::uint64_t rows,
                                                                 std::span<const std::uint8_t> bytes) {
  const std::uint64_t spp = c.samples_per_pixel;
  const std::uint64_t expected_h = c.tiled ? s.height : rows;
  if (auto ok = c.limits.check(s.width, expected_h, 2 * spp); !ok) return std::unexpected(ok.error());
  const auto per_tile = checked_mul(s.width, expected_h)
                            .and_then([&](std::uint64_t v) { return checked_mul(v, spp); })
                            .and_then([&](std::uint64_t v) { return checked_mul(v, 16); });
  Budget budget{per_tile ? std::min(c.limits.max_bytes, *per_tile) : c.limits.max_bytes, 0};
  const JxlMemoryManager manager{&budget, budget_alloc, budget_free};
  std::unique_ptr<JxlDecoder, DecoderFree> dec(JxlDecoderCreate(&manager));
  if (!dec) return malformed("JPEG XL raw data: the decoder could not start");
  const auto fail = [](const char* what) { return malformed(fmt::format("JPEG XL raw data: {}", what)); };
  if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS) {
    return fail("events refused");
  }
  constexpr std::size_t kWindow = 4096;
  std::size_t fed = 0;  // bytes handed to the decoder so far
  const auto feed = [&](std::size_t keep) {
    const std::size_t start = fed - keep;
    fed = std::min(bytes.size(), start + keep + kWindow);
    // The input stays open: a stream that ends early asks for more.
    JxlDecoderSetInput(dec.get(), bytes.data() + start, fed - start);
  };
  feed(0);
  JxlBasicInfo info{};
  std::uint64_t out_w = 0, out_h = 0;
  std::vector<float> rendered;
  JxlPixelFormat format{static_cast<uint32_t>(spp), JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
  for (;;) {
    const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
    if (st == JXL_DEC_ERROR) return fail("the JPEG XL decoder failed on this file");
    if (st == JXL_DEC_NEED_MORE_INPUT) {
      const std::size_t keep = JxlDecoderReleaseInput(dec.get());
      if (fed == bytes.size()) return malformed("JPEG XL raw data is truncated");
      feed(keep);
      continue;
    }
    if (st == JXL_DEC_BASIC_INFO) {
      if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return fail("no basic information");
      const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
      out_w = turned ? info.ysize : info.xsize;
      out_h = turned ? info.xsize : info.ysize;
      if (out_w != s.width || out_h != expected_h) {
        return malformed(fmt::format("JPEG XL raw tile is {}x{}, expected {}x{}", out_w, out_h, s.width, expected_h));
      }
      const std::uint64_t channels = std::uint64_t{info.num_color_channels} + info.num_extra_channels;
      if (channels != spp) {
        return std::unexpected(RawError::unsupported(
            fmt::format("JPEG XL raw tile with {} channels for {} samples per pixel", channels, spp)));
      }
      continue;
    }
    if (st == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      if (JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS) return fail("no output size");
      if (size != out_w * out_h * spp * sizeof(float)) {
        return std::unexpected(RawError::unsupported("rotated JPEG XL raw tile"));
      }
      rendered.assign(size / sizeof(float), 0.0f);
      if (JxlDecoderSetImageOutBuffer(dec.get(), &format, rendered.data(), size) != JXL_DEC_SUCCESS) {
        return fail("output buffer refused");
      }
      continue;
    }
    if (st == JXL_DEC_FULL_IMAGE) break;
    if (st == JXL_DEC_SUCCESS) return malformed("JPEG XL raw data is truncated");
  }
  const auto size = checked_mul(s.width, expected_h).and_then([&](std::uint64_t v) { return checked_mul(v, spp); });
  if (!size) return malformed("JPEG XL raw tile is too large");
  if (rendered.size() < *size) return malformed("JPEG XL raw data is truncated");
  std::vector<std::uint16_t> out(static_cast<std::size_t>(*size), 0);
  const double top = std::ldexp(1.0, static_cast<int>(c.bits)) - 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto v = marblewick_base::saturating_round<std::uint16_t>(static_cast<double>(rendered[i]) * 65535.0);
    out[i] = c.bits < 16 ? marblewick_base::saturating_round<std::uint16_t>(v * top / 65535.0) : v;
  }
  const auto full = checked_mul(s.width, s.height).and_then([&](std::uint64_t v) { return checked_mul(v, spp); });
  out.resize(static_cast<std::size_t>(*full), 0);
  return out;
}

}  // namespace marblewick_raw::sensor
