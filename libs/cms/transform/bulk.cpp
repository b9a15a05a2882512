// Bulk conversion entry points: the stride contract, the extra-sample count,
// the split of large buffers into pool pieces, and the pairs of
// convert_bytes_many with their native-order sample copies.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/transform/bulk_samples.hpp"

namespace marblewick_cms::transform {
namespace bulk {

void check_run(const Transform& t, std::size_t src_stride, std::size_t dst_stride,
               std::size_t extra) {
  // A zero stride is refused here even for a transform without channels: it
  // would divide by zero when counting pixels.
  if (src_stride == 0 || dst_stride == 0 || src_stride < t.in_channels + extra ||
      dst_stride < t.out_channels + extra) {
    MW_PANIC("pixel stride smaller than the channel count");
  }
}

void check_channels(const Transform& t) {
  if (t.in_channels > kMaxChannels || t.out_channels > kMaxChannels) {
    MW_PANIC("transform with more than 16 input or output channels");
  }
}

namespace {

// The common prologue: the stride contract, then the number of extra samples
// both pixels have room for.
std::size_t extra_samples(const Transform& t, std::size_t src_stride, std::size_t dst_stride,
                          bool copy_extra) {
  check_run(t, src_stride, dst_stride, 0);
  if (!copy_extra) return 0;
  const std::size_t dst_room = dst_stride - t.out_channels;
  const std::size_t src_room = src_stride - t.in_channels;
  return dst_room < src_room ? dst_room : src_room;
}

// Cuts both buffers to their common whole pixels and runs `run` over them:
// on the calling thread below kParallelPixels, else over matching pieces of
// kPiecePixels on the pool, one piece per task.
template <class S, class D, class Run>
void par_rows(std::span<const S> src, std::size_t src_stride, std::span<D> dst,
              std::size_t dst_stride, const Run& run) {
  const std::size_t n = pixel_count(src.size(), src_stride, dst.size(), dst_stride);
  src = src.first(n * src_stride);
  dst = dst.first(n * dst_stride);
  if (n < kParallelPixels) {
    run(src, dst);
    return;
  }
  marblewick_base::parallel_for(
      0, static_cast<std::int64_t>(n), static_cast<std::int64_t>(kPiecePixels),
      [&](std::int64_t lo, std::int64_t hi) {
        const auto first = static_cast<std::size_t>(lo);
        const auto count = static_cast<std::size_t>(hi - lo);
        run(src.subspan(first * src_stride, count * src_stride),
            dst.subspan(first * dst_stride, count * dst_stride));
      });
}

// A native-order copy of the first whole samples of a byte buffer, without
// zeroing it first.
template <class T>
std::unique_ptr<T[]> samples_of(std::span<const std::uint8_t> bytes, std::size_t count) {
  auto out = std::make_unique_for_overwrite<T[]>(count);
  if (count != 0) std::memcpy(out.get(), bytes.data(), count * sizeof(T));
  return out;
}

}  // namespace
}  // namespace bulk

void Transform::convert_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                           std::span<std::uint8_t> dst, std::size_t dst_stride,
                           bool copy_extra) const {
  const std::size_t extra = bulk::extra_samples(*this, src_stride, dst_stride, copy_extra);
  bulk::par_rows(src, src_stride, dst, dst_stride,
                 [&](std::span<const std::uint8_t> s, std::span<std::uint8_t> d) {
                   run_u8(s, src_stride, d, dst_stride, extra);
                 });
}

void Transform::convert_f32(std::span<const float> src, std::size_t src_stride,
                            std::span<float> dst, std::size_t dst_stride, bool copy_extra) const {
  const std::size_t extra = bulk::extra_samples(*this, src_stride, dst_stride, copy_extra);
  bulk::par_rows(src, src_stride, dst, dst_stride,
                 [&](std::span<const float> s, std::span<float> d) {
                   run_f32(s, src_stride, d, dst_stride, extra);
                 });
}

void Transform::convert_bytes_many(SampleFormat format, std::vector<BytePair> pairs,
                                   std::size_t src_stride, std::size_t dst_stride,
                                   bool copy_extra) const {
  const std::size_t extra = bulk::extra_samples(*this, src_stride, dst_stride, copy_extra);
  if (format != SampleFormat::U8 && format != SampleFormat::U16 && format != SampleFormat::F32) {
    MW_PANIC("unknown sample format");
  }
  // Taken over for the length of the call.
  const std::vector<BytePair> owned = std::move(pairs);

  // Wider samples go through aligned copies; only the destination's copy is
  // written back, so samples the conversion leaves alone keep their values
  // and a trailing partial sample is neither read nor written.
  const auto convert_wide = [&]<class T>(const BytePair& pair, auto run) {
    const std::size_t src_count = pair.src.size() / sizeof(T);
    const std::size_t dst_count = pair.dst.size() / sizeof(T);
    const auto src = bulk::samples_of<T>(pair.src, src_count);
    const auto dst = bulk::samples_of<T>(pair.dst, dst_count);
    run(std::span<const T>(src.get(), src_count), std::span<T>(dst.get(), dst_count));
    if (dst_count != 0) std::memcpy(pair.dst.data(), dst.get(), dst_count * sizeof(T));
  };

  // Every pair is one task, a single pair included; pairs are never split.
  marblewick_base::parallel_for_each(
      static_cast<std::int64_t>(owned.size()), [&](std::int64_t k) {
        const BytePair& pair = owned[static_cast<std::size_t>(k)];
        switch (format) {
          case SampleFormat::U8:
            run_u8(pair.src, src_stride, pair.dst, dst_stride, extra);
            return;
          case SampleFormat::U16:
            convert_wide.template operator()<std::uint16_t>(
                pair, [&](std::span<const std::uint16_t> s, std::span<std::uint16_t> d) {
                  run_u16(s, src_stride, d, dst_stride, extra);
                });
            return;
          case SampleFormat::F32:
            convert_wide.template operator()<float>(
                pair, [&](std::span<const float> s, std::span<float> d) {
                  run_f32(s, src_stride, d, dst_stride, extra);
                });
            return;
        }
      });
}

}  // namespace marblewick_cms::transform
