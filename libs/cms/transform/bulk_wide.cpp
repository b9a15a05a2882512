// 16-bit and float runs, and in-place float conversion. 16-bit samples go
// through eval_fast; floats through the full pipeline when the options ask
// for exact floats (or the form is the pipeline), else eval_fast, and are
// stored unclamped.

#include <cstddef>
#include <cstdint>
#include <span>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/transform/bulk_samples.hpp"
#include "libs/cms/transform/eval.hpp"

namespace marblewick_cms::transform {
namespace {

bool float_uses_pipeline(const Transform& t) {
  return t.core.kind() == Core::Kind::Pipeline || t.options.exact_float;
}

// One colour of float samples: `in` holds `in_channels` values, `out` room
// for `out_channels`.
inline void eval_float(const Transform& t, bool use_pipeline, const float* in, float* out) {
  if (use_pipeline) {
    t.pipeline.eval({in, t.in_channels}, {out, t.out_channels});
  } else {
    eval_fast_into(t, in, out);
  }
}

}  // namespace

void Transform::run_u16(std::span<const std::uint16_t> src, std::size_t src_stride,
                        std::span<std::uint16_t> dst, std::size_t dst_stride,
                        std::size_t extra) const {
  bulk::check_run(*this, src_stride, dst_stride, extra);
  const std::size_t n = bulk::pixel_count(src.size(), src_stride, dst.size(), dst_stride);
  if (n == 0) return;
  bulk::check_channels(*this);
  Scratch x{}, y{};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t* s = src.data() + i * src_stride;
    std::uint16_t* d = dst.data() + i * dst_stride;
    for (std::uint32_t c = 0; c < in_channels; ++c) x[c] = bulk::read_u16(s[c]);
    eval_fast_into(*this, x.data(), y.data());
    for (std::uint32_t c = 0; c < out_channels; ++c) d[c] = bulk::quantise_u16(y[c]);
    bulk::copy_extra_samples(s, in_channels, d, out_channels, extra);
  }
}

void Transform::run_f32(std::span<const float> src, std::size_t src_stride, std::span<float> dst,
                        std::size_t dst_stride, std::size_t extra) const {
  bulk::check_run(*this, src_stride, dst_stride, extra);
  const std::size_t n = bulk::pixel_count(src.size(), src_stride, dst.size(), dst_stride);
  if (n == 0) return;
  bulk::check_channels(*this);
  const bool use_pipeline = float_uses_pipeline(*this);
  for (std::size_t i = 0; i < n; ++i) {
    const float* s = src.data() + i * src_stride;
    float* d = dst.data() + i * dst_stride;
    eval_float(*this, use_pipeline, s, d);
    bulk::copy_extra_samples(s, in_channels, d, out_channels, extra);
  }
}

void Transform::apply(std::span<float> buf, std::size_t stride) const {
  const std::size_t need = in_channels > out_channels ? in_channels : out_channels;
  if (stride == 0 || stride < need) MW_PANIC("stride too small");
  const std::size_t n = buf.size() / stride;
  if (n == 0) return;
  bulk::check_channels(*this);
  const bool use_pipeline = float_uses_pipeline(*this);
  // Results go through a scratch colour so that a pixel is read whole before
  // any of its samples is overwritten.
  const auto convert = [&](std::int64_t lo, std::int64_t hi) {
    Scratch y{};
    for (auto i = static_cast<std::size_t>(lo); i < static_cast<std::size_t>(hi); ++i) {
      float* p = buf.data() + i * stride;
      eval_float(*this, use_pipeline, p, y.data());
      for (std::uint32_t c = 0; c < out_channels; ++c) p[c] = y[c];
    }
  };
  if (n < bulk::kParallelPixels) {
    convert(0, static_cast<std::int64_t>(n));
  } else {
    marblewick_base::parallel_for(0, static_cast<std::int64_t>(n),
                                  static_cast<std::int64_t>(bulk::kPiecePixels), convert);
  }
}

}  // namespace marblewick_cms::transform
