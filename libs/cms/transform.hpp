#pragma once
// Colour transforms (module `transform`): the options that key a transform
// and the built transform itself, a linked and optimised stage pipeline plus
// the fastest evaluation form that reproduces it (matrix/shaper, a baked
// lookup table, or the pipeline as it is).
//
// A built Transform is immutable and shared read-only between threads
// (std::shared_ptr<const Transform>); evaluation takes no lock and allocates
// nothing. The machinery lives under libs/cms/transform/.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "libs/cms/clut.hpp"
#include "libs/cms/lib.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace marblewick_cms::transform {

// What keys a transform (and the transform cache): copied, compared, hashed
// field by field in declaration order.
struct TransformOptions {
  Intent intent = Intent::Perceptual;
  // Scale the source black point to the destination's; ignored under
  // absolute colorimetric.
  bool black_point_compensation = false;
  // Float conversions run the full pipeline instead of the fast form. Stored
  // by construction, read only by the bulk float conversions.
  bool exact_float = false;

  bool operator==(const TransformOptions&) const = default;
};

// The f32 matrix of the matrix/shaper form: out[r] = offsets[r] +
// sum over j of coefficients[r * cols + j] * in[j].
struct ShaperMatrix {
  std::vector<float> coefficients;  // rows * cols, row-major
  std::vector<float> offsets;       // one per row
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;

  bool operator==(const ShaperMatrix&) const = default;
};

// Sample counts of the precomputed tables.
inline constexpr std::size_t kInputCurveSize = 4097;   // positions k / 4096, k = 0 ... 4096
inline constexpr std::size_t kOutputCurveSize = 4096;  // positions (k / 4095)^4
inline constexpr std::size_t kMaxChannels = 16;        // every scratch array holds 16 values

// The evaluation form of a transform.
struct Core {
  // Per-channel input curves, then an optional matrix. Both curve lists are
  // empty when the form has no curves.
  struct MatrixShaper {
    // Row c, entry k: input curve c at k / 255 (for 8-bit input).
    std::vector<std::array<float, 256>> input_tables_u8;
    // Array c, entry k: input curve c at k / 4096; entry 4096 is the curve at
    // exactly 1.0.
    std::vector<std::array<float, kInputCurveSize>> input_curves;
    std::optional<ShaperMatrix> matrix;
    bool operator==(const MatrixShaper&) const = default;
  };
  // The remaining stages baked into one table over the inputs.
  struct Clut {
    ::marblewick_cms::clut::Clut clut;
    bool operator==(const Clut&) const = default;
  };
  // Evaluation runs the transform's pipeline.
  struct Pipeline {
    bool operator==(const Pipeline&) const = default;
  };

  using Variant = std::variant<MatrixShaper, Clut, Pipeline>;
  enum class Kind : std::uint8_t { MatrixShaper = 0, Clut = 1, Pipeline = 2 };

  Variant value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }

  bool operator==(const Core&) const = default;
};

// One entry of an 8-bit cell table: the lower grid node along one input,
// counted in table values, and the position inside the cell.
struct CellEntry {
  std::uint32_t offset = 0;
  float fraction = 0.0f;
  bool operator==(const CellEntry&) const = default;
};

struct Transform {
  // The whole linked pipeline after optimisation, with its channel counts.
  // Evaluated by the pipeline form and by exact float conversions.
  pipeline::Pipeline pipeline;
  // Table form with 2 or more inputs only: per table input, the cell of each
  // 8-bit sample value.
  std::vector<std::array<CellEntry, 256>> cell_tables_u8;
  // Inverted output curves, one table per output channel, present when the
  // linked pipeline ended in an inverse-curves stage.
  std::optional<std::vector<std::array<float, kOutputCurveSize>>> output_curves;
  Core core{Core::Pipeline{}};
  std::uint32_t in_channels = 0;
  std::uint32_t out_channels = 0;
  TransformOptions options;

  // Links the two profiles for the options' intent and black-point setting
  // and builds the transform, with the white patch for non-absolute intents.
  // Fails only with the linking errors.
  static std::expected<Transform, CmsError> with_options(const profile::Profile& source,
                                                         const profile::Profile& destination,
                                                         TransformOptions options);

  // Optimises a linked pipeline and picks its evaluation form. Cannot fail.
  static Transform from_pipeline(pipeline::Pipeline linked, TransformOptions options);

  // Converts one colour: reads the first `in_channels` inputs, writes the
  // first `out_channels` outputs. Shorter spans stop the process.
  void eval_fast(std::span<const float> input, std::span<float> output) const;

  // The output step: the output curves (when present) applied to the first
  // `out_channels` of `values`, written to `output`.
  void finish(const std::array<float, kMaxChannels>& values, std::span<float> output) const;

  bool operator==(const Transform&) const = default;

  // ---- Bulk pixel conversion (defined in transform/bulk*.cpp) -----------------
  // Interleaved pixels: pixel i occupies samples [i * stride, (i + 1) * stride);
  // strides count samples, never bytes. The first `in_channels` samples of a
  // source pixel are its colour, the first `out_channels` of a destination
  // pixel receive the result; the samples after the colour are extra samples
  // (alpha, spots). min(src pixels, dst pixels) whole pixels are converted;
  // samples after the last whole pixel are neither read nor written. Source
  // and destination are distinct buffers (floats convert in place through
  // `apply`). 8-bit and 16-bit samples read as code / 255 or / 65535 and are
  // written as clamp(v, 0, 1) * 255 or 65535 + 0.5 truncated, NaN giving 0;
  // floats are stored as computed. Buffers of 16384 pixels or more are cut
  // into pieces of 8192 pixels converted on the pool; the result does not
  // depend on the split. A stride below the channel count stops the process.

  // The sample type of the byte buffers of `convert_bytes_many`, numbered as
  // callers' own sample types.
  enum class SampleFormat : std::uint8_t { U8 = 0, U16 = 1, F32 = 2 };
  // One source and one destination buffer of `convert_bytes_many`, samples in
  // native byte order.
  struct BytePair {
    std::span<const std::uint8_t> src;
    std::span<std::uint8_t> dst;
  };

  // With `copy_extra`, min(dst_stride - out_channels, src_stride - in_channels)
  // extra samples per pixel are copied bit for bit; other destination samples
  // keep their values.
  void convert_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                  std::span<std::uint8_t> dst, std::size_t dst_stride, bool copy_extra) const;
  // Evaluates the full pipeline when the options ask for `exact_float` (or the
  // core is the pipeline form), else the fast form.
  void convert_f32(std::span<const float> src, std::size_t src_stride, std::span<float> dst,
                   std::size_t dst_stride, bool copy_extra) const;
  // Converts every pair by itself, one pool task per pair (never split), with
  // the same format, strides and extra rule. The only entry for 16-bit samples.
  void convert_bytes_many(SampleFormat format, std::vector<BytePair> pairs,
                          std::size_t src_stride, std::size_t dst_stride, bool copy_extra) const;
  // In place over whole pixels of `stride` floats; samples from `out_channels`
  // on keep their values. Stops the process when stride < max(in, out).
  void apply(std::span<float> buf, std::size_t stride) const;

 private:
  // One run of pixels on the calling thread, `extra` samples copied per pixel.
  void run_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
              std::span<std::uint8_t> dst, std::size_t dst_stride, std::size_t extra) const;
  void run_u16(std::span<const std::uint16_t> src, std::size_t src_stride,
               std::span<std::uint16_t> dst, std::size_t dst_stride, std::size_t extra) const;
  void run_f32(std::span<const float> src, std::size_t src_stride, std::span<float> dst,
               std::size_t dst_stride, std::size_t extra) const;
  // ---- end of bulk pixel conversion ----

 public:
  // ---- Soft proofing and GPU tables (transform/proof.cpp, gpu_matrix_shaper.hpp) ----
  // The source as the proofing device would reproduce it, shown on `display`:
  // source → proofing device (`intent`, `black_point_compensation`), proofing
  // values clamped to 0 ... 1, proofing device → display. With
  // `simulate_paper` the last link is absolute colorimetric without
  // compensation (the paper's white and black show), else relative
  // colorimetric with compensation. Built with `exact_float` and no white
  // patch. Fails only with the linking errors.
  static std::expected<Transform, CmsError> proof(const profile::Profile& source,
                                                  const profile::Profile& proofing,
                                                  const profile::Profile& display, Intent intent,
                                                  bool black_point_compensation,
                                                  bool simulate_paper);
  // The tables that let the GPU run this 3 → 3 matrix/shaper transform, as a
  // std::optional<gpu_matrix_shaper::GpuMatrixShaper>: none for any other
  // form or shape, or when the tables would not be finite. The type is
  // deduced so that this header need not know it: include
  // libs/cms/gpu_matrix_shaper.hpp to call it.
  auto gpu_matrix_shaper() const;
  // ---- end of soft proofing and GPU tables ----
};

}  // namespace marblewick_cms::transform

template <>
struct std::hash<marblewick_cms::transform::TransformOptions> {
  std::size_t operator()(const marblewick_cms::transform::TransformOptions& o) const noexcept {
    return static_cast<std::size_t>(o.intent.number()) |
           (static_cast<std::size_t>(o.black_point_compensation) << 2) |
           (static_cast<std::size_t>(o.exact_float) << 3);
  }
};

namespace marblewick_cms {
using transform::Core;
using transform::Transform;
using transform::TransformOptions;
}  // namespace marblewick_cms
