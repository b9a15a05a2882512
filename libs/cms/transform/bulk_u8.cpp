// 8-bit runs. One path is chosen per run from the transform's form:
//   M   matrix/shaper: input curves from the 256-entry tables, matrix, output step
//   T3  three-input table: cells from the cell tables, one tetrahedral lookup
//   T4  four-input table: tetrahedral lookups in the two planes of the first
//       input, blended along it (the second only when its fraction is above 0)
//   G   anything else: b / 255 through eval_fast
// Every path ends in the same quantisation, so the split of a buffer never
// changes a result. With SSE2, T3 and T4 tables of 3 or 4 outputs run one
// pixel per register (the outputs in the lanes) and the 3 x 3 shaper four
// pixels per register; every lane computes the scalar steps' operations in
// their order, so the bytes are those of the scalar loops.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "libs/base/panic.hpp"
#include "libs/cms/clut.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/transform/bulk_samples.hpp"
#include "libs/cms/transform/eval.hpp"

namespace marblewick_cms::transform {
namespace {

using bulk::quantise_u8;

// A run's pixels, walked in order.
struct Run8 {
  const std::uint8_t* src;
  std::size_t src_stride;
  std::uint8_t* dst;
  std::size_t dst_stride;
  std::size_t count;
  std::size_t extra;
};

// Writes one pixel's results and its extra samples.
inline void store(const Transform& t, const Scratch& y, const std::uint8_t* s, std::uint8_t* d,
                  std::size_t extra) {
  for (std::uint32_t c = 0; c < t.out_channels; ++c) d[c] = quantise_u8(y[c]);
  bulk::copy_extra_samples(s, t.in_channels, d, t.out_channels, extra);
}

// One output curve of the output step, as finish_into computes it per
// channel. The position is NaN or within 0 ... 4095 here, where truncation
// is the floor: without SSE4.1 std::floor is a library call, and this is the
// hot spot of every 8-bit path that ends in output curves.
inline float output_curve_at(const float* table, float b) {
  const float v = clamp_unit(b);
  const float x = std::sqrt(std::sqrt(v)) * static_cast<float>(kOutputCurveSize - 1);
  std::size_t i = 0;
  if (x > 0.0f) {
    i = static_cast<std::size_t>(x);
    if (i > kOutputCurveSize - 2) i = kOutputCurveSize - 2;
  }
  return table[i] + (table[i + 1] - table[i]) * (x - static_cast<float>(i));
}

// The output step (finish_into) with the lookup above.
inline void finish8(const Transform& t, const Scratch& b, Scratch& y) {
  if (!t.output_curves) {
    for (std::uint32_t c = 0; c < t.out_channels; ++c) y[c] = b[c];
    return;
  }
  const auto& tables = *t.output_curves;
  for (std::uint32_t c = 0; c < t.out_channels; ++c) y[c] = output_curve_at(tables[c].data(), b[c]);
}

#if defined(__SSE2__)
// Four lanes at once, with the same IEEE operations in the same order as the
// scalar steps (square roots are correctly rounded in both forms), so the
// results are those of the scalar loop. Comparisons are written so that NaN
// takes the same branch as there.

// clamp_unit: below 0 gives 0, above 1 gives 1, NaN stays.
inline __m128 clamp_unit4(__m128 b) {
  const __m128 below = _mm_cmplt_ps(b, _mm_setzero_ps());
  const __m128 above = _mm_cmpgt_ps(b, _mm_set1_ps(1.0f));
  return _mm_or_ps(_mm_andnot_ps(_mm_or_ps(below, above), b), _mm_and_ps(above, _mm_set1_ps(1.0f)));
}

// The position of output_curve_at on its table, and the segment it starts:
// i = x > 0 ? min(trunc(x), 4094) : 0 (min before truncation is the same).
inline __m128 output_curve_position4(__m128 b) {
  return _mm_mul_ps(_mm_sqrt_ps(_mm_sqrt_ps(clamp_unit4(b))),
                    _mm_set1_ps(static_cast<float>(kOutputCurveSize - 1)));
}
inline __m128i output_curve_segment4(__m128 x) {
  const __m128 positive = _mm_cmpgt_ps(x, _mm_setzero_ps());
  return _mm_and_si128(
      _mm_cvttps_epi32(_mm_min_ps(x, _mm_set1_ps(static_cast<float>(kOutputCurveSize - 2)))),
      _mm_castps_si128(positive));
}
inline __m128 output_curve_blend4(__m128 lo, __m128 hi, __m128 x, __m128i index) {
  return _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), _mm_sub_ps(x, _mm_cvtepi32_ps(index))));
}

// quantise_u8: NaN and values up to 0 give 0; the result is 0 ... 255.
inline __m128i quantise4(__m128 y) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 in_range = _mm_cmplt_ps(y, one);
  const __m128 capped = _mm_or_ps(_mm_and_ps(in_range, y), _mm_andnot_ps(in_range, one));
  const __m128 q =
      _mm_add_ps(_mm_mul_ps(_mm_and_ps(capped, _mm_cmpgt_ps(y, _mm_setzero_ps())),
                            _mm_set1_ps(255.0f)),
                 _mm_set1_ps(0.5f));
  return _mm_cvttps_epi32(_mm_min_ps(q, _mm_set1_ps(255.0f)));
}

// Four pixels of one output channel at once: the matrix row, the output
// curve and the quantisation.
struct Lanes4 {
  __m128 a0, a1, a2;
};

inline __m128i shaper_channel4(const Lanes4& a, float c0, float c1, float c2, float offset,
                               const float* table) {
  __m128 b = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(c0), a.a0), _mm_set1_ps(offset));
  b = _mm_add_ps(b, _mm_mul_ps(_mm_set1_ps(c1), a.a1));
  b = _mm_add_ps(b, _mm_mul_ps(_mm_set1_ps(c2), a.a2));
  const __m128 x = output_curve_position4(b);
  const __m128i index = output_curve_segment4(x);
  alignas(16) std::int32_t i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
  const __m128 lo = _mm_setr_ps(table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
  const __m128 hi = _mm_setr_ps(table[i[0] + 1], table[i[1] + 1], table[i[2] + 1], table[i[3] + 1]);
  return quantise4(output_curve_blend4(lo, hi, x, index));
}

// ---- Table paths, one pixel's outputs in the lanes of one register ----------
//
// For tables of 3 or 4 outputs the outputs of a node fit one register, so a
// tetrahedral interpolation is four loads and three lane-wise steps, each
// lane computing exactly what tetra_kernel computes for its output. The
// tetrahedron is picked without branches (on varied colours its branches are
// mispredicted often, and every miss also throws away the table reads
// already in flight for the next pixels):
//   - the node offsets come from a per-run table indexed by the three
//     comparisons tetra_kernel makes, (fx >= fy, fy >= fz, fx >= fz);
//   - the weights of every tetrahedron are the fractions sorted from largest
//     to smallest (where fractions tie, so do the weights), taken with
//     min / max. Cell-table fractions are never NaN.
//
// Loads: with 4 outputs a node is exactly one register. With 3 the fourth
// lane reads one value past the node, which lies inside the table for every
// corner but the top one (the others sit at least one stride, 3 values,
// below it); the top corner is read one value early and shifted down (its
// offset is at least three strides).

// Node offsets from the cube's lowest node, by comparison outcome.
struct Tetrahedra {
  std::array<std::size_t, 8> first{}, second{};
  std::size_t top = 0;
};

Tetrahedra tetrahedra(std::size_t x, std::size_t y, std::size_t z) {
  Tetrahedra t;
  // Index (fx >= fy) * 4 + (fy >= fz) * 2 + (fx >= fz), the cases of
  // tetra_kernel in the order it tests them.
  t.first = {z, y, y, y, z, x, x, x};
  t.second = {y + z, x + y, y + z, x + y, x + z, x + z, x + y, x + y};
  t.top = x + y + z;
  return t;
}

struct Tetrahedron {
  std::size_t first, second;
  __m128 w1, w2, w3;
};

inline Tetrahedron tetrahedron(const Tetrahedra& cases, float fx, float fy, float fz) {
  const unsigned k = (static_cast<unsigned>(fx >= fy) << 2) |
                     (static_cast<unsigned>(fy >= fz) << 1) | static_cast<unsigned>(fx >= fz);
  const float hi_xy = fx < fy ? fy : fx, lo_xy = fx < fy ? fx : fy;
  const float w1 = hi_xy < fz ? fz : hi_xy;
  const float w3 = lo_xy < fz ? lo_xy : fz;
  const float mid = hi_xy < fz ? hi_xy : fz;
  const float w2 = lo_xy < mid ? mid : lo_xy;
  return {cases.first[k], cases.second[k], _mm_set1_ps(w1), _mm_set1_ps(w2), _mm_set1_ps(w3)};
}

template <std::size_t Outputs>
inline __m128 load_top_node(const float* p) {
  if constexpr (Outputs == 4) {
    return _mm_loadu_ps(p);
  } else {
    const __m128 v = _mm_loadu_ps(p - 1);
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 2, 1));
  }
}

template <std::size_t Outputs>
inline __m128 tetra4(const float* cube, const Tetrahedra& cases, const Tetrahedron& t) {
  const __m128 c000 = _mm_loadu_ps(cube);
  const __m128 v1 = _mm_loadu_ps(cube + t.first);
  const __m128 v2 = _mm_loadu_ps(cube + t.second);
  const __m128 c111 = load_top_node<Outputs>(cube + cases.top);
  __m128 r = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v1, c000), t.w1), c000);
  r = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(v2, v1), t.w2));
  return _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(c111, v2), t.w3));
}

// The output tables of the first `Outputs` channels (output curves only).
struct OutputTables {
  const float* t[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The output step and the quantisation of one pixel's `Outputs` lanes,
// written to the first `Outputs` samples of d.
template <std::size_t Outputs, bool OutputCurves>
inline void store_table_pixel(__m128 y, const OutputTables& tables, std::uint8_t* d) {
  if constexpr (OutputCurves) {
    const __m128 x = output_curve_position4(y);
    const __m128i index = output_curve_segment4(x);
    alignas(16) std::int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    const float* t0 = tables.t[0];
    const float* t1 = tables.t[1];
    const float* t2 = tables.t[2];
    __m128 lo, hi;
    if constexpr (Outputs == 4) {
      const float* t3 = tables.t[3];
      lo = _mm_setr_ps(t0[i[0]], t1[i[1]], t2[i[2]], t3[i[3]]);
      hi = _mm_setr_ps(t0[i[0] + 1], t1[i[1] + 1], t2[i[2] + 1], t3[i[3] + 1]);
    } else {
      lo = _mm_setr_ps(t0[i[0]], t1[i[1]], t2[i[2]], 0.0f);
      hi = _mm_setr_ps(t0[i[0] + 1], t1[i[1] + 1], t2[i[2] + 1], 0.0f);
    }
    y = output_curve_blend4(lo, hi, x, index);
  }
  __m128i q = quantise4(y);
  q = _mm_packs_epi32(q, q);
  q = _mm_packus_epi16(q, q);
  const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(q));
  if constexpr (Outputs == 4) {
    std::memcpy(d, &word, 4);
  } else {
    d[0] = static_cast<std::uint8_t>(word);
    d[1] = static_cast<std::uint8_t>(word >> 8);
    d[2] = static_cast<std::uint8_t>(word >> 16);
  }
}

template <std::size_t Outputs>
OutputTables output_tables(const Transform& t) {
  OutputTables out;
  if (t.output_curves) {
    for (std::size_t c = 0; c < Outputs; ++c) out.t[c] = (*t.output_curves)[c].data();
  }
  return out;
}

template <std::size_t Outputs, bool OutputCurves>
void run_table3_lanes(const Transform& t, const clut::Clut& table, const Run8& r) {
  const auto& strides = table.strides();
  const Tetrahedra cases = tetrahedra(strides[0], strides[1], strides[2]);
  const CellEntry* cells0 = t.cell_tables_u8[0].data();
  const CellEntry* cells1 = t.cell_tables_u8[1].data();
  const CellEntry* cells2 = t.cell_tables_u8[2].data();
  const float* data = table.data().data();
  const OutputTables tables = output_tables<Outputs>(t);
  for (std::size_t i = 0; i < r.count; ++i) {
    const std::uint8_t* s = r.src + i * r.src_stride;
    std::uint8_t* d = r.dst + i * r.dst_stride;
    const CellEntry e0 = cells0[s[0]], e1 = cells1[s[1]], e2 = cells2[s[2]];
    const std::uint32_t base = e0.offset + e1.offset + e2.offset;
    const Tetrahedron cell = tetrahedron(cases, e0.fraction, e1.fraction, e2.fraction);
    store_table_pixel<Outputs, OutputCurves>(tetra4<Outputs>(data + base, cases, cell), tables, d);
    bulk::copy_extra_samples(s, t.in_channels, d, Outputs, r.extra);
  }
}

template <std::size_t Outputs, bool OutputCurves>
void run_table4_lanes(const Transform& t, const clut::Clut& table, const Run8& r) {
  const auto& strides = table.strides();
  const std::size_t plane = strides[0];
  const Tetrahedra cases = tetrahedra(strides[1], strides[2], strides[3]);
  const CellEntry* cells0 = t.cell_tables_u8[0].data();
  const CellEntry* cells1 = t.cell_tables_u8[1].data();
  const CellEntry* cells2 = t.cell_tables_u8[2].data();
  const CellEntry* cells3 = t.cell_tables_u8[3].data();
  const float* data = table.data().data();
  const OutputTables tables = output_tables<Outputs>(t);
  for (std::size_t i = 0; i < r.count; ++i) {
    const std::uint8_t* s = r.src + i * r.src_stride;
    std::uint8_t* d = r.dst + i * r.dst_stride;
    const CellEntry e0 = cells0[s[0]], e1 = cells1[s[1]], e2 = cells2[s[2]],
                    e3 = cells3[s[3]];
    const std::uint32_t base = e0.offset + e1.offset + e2.offset + e3.offset;
    // Both planes share the tetrahedron: it depends on the last three
    // fractions only.
    const Tetrahedron cell = tetrahedron(cases, e1.fraction, e2.fraction, e3.fraction);
    const float* cube = data + base;
    __m128 y = tetra4<Outputs>(cube, cases, cell);
    // On a grid plane of the first input the upper plane adds nothing.
    if (e0.fraction > 0.0f) {
      const __m128 upper = tetra4<Outputs>(cube + plane, cases, cell);
      y = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(upper, y), _mm_set1_ps(e0.fraction)), y);
    }
    store_table_pixel<Outputs, OutputCurves>(y, tables, d);
    bulk::copy_extra_samples(s, t.in_channels, d, Outputs, r.extra);
  }
}

// Runs `Kernel<Outputs, OutputCurves>` when the table's outputs are the
// transform's 3 or 4 output channels; false when the scalar loop must run.
template <template <std::size_t, bool> class Kernel>
bool run_table_lanes(const Transform& t, const clut::Clut& table, const Run8& r) {
  if (table.outputs() != t.out_channels) return false;
  const bool curves = t.output_curves.has_value();
  if (curves && t.output_curves->size() < t.out_channels) return false;
  if (t.out_channels == 3) {
    curves ? Kernel<3, true>::run(t, table, r) : Kernel<3, false>::run(t, table, r);
    return true;
  }
  if (t.out_channels == 4) {
    curves ? Kernel<4, true>::run(t, table, r) : Kernel<4, false>::run(t, table, r);
    return true;
  }
  return false;
}

template <std::size_t Outputs, bool OutputCurves>
struct Table3Lanes {
  static void run(const Transform& t, const clut::Clut& table, const Run8& r) {
    run_table3_lanes<Outputs, OutputCurves>(t, table, r);
  }
};
template <std::size_t Outputs, bool OutputCurves>
struct Table4Lanes {
  static void run(const Transform& t, const clut::Clut& table, const Run8& r) {
    run_table4_lanes<Outputs, OutputCurves>(t, table, r);
  }
};
#endif

// The common RGB to RGB case, three channels in and out through a 3 x 3
// matrix, unrolled: the same operations in the same order as the general
// loop, so the same results.
template <bool OutputCurves>
void run_shaper3(const Transform& t, const Core::MatrixShaper& m, const Run8& r) {
  const bool curves = !m.input_tables_u8.empty();
  const float* in0 = curves ? m.input_tables_u8[0].data() : bulk::kByteValues.data();
  const float* in1 = curves ? m.input_tables_u8[1].data() : bulk::kByteValues.data();
  const float* in2 = curves ? m.input_tables_u8[2].data() : bulk::kByteValues.data();
  const float* v = m.matrix->coefficients.data();
  const float* o = m.matrix->offsets.data();
  const float v00 = v[0], v01 = v[1], v02 = v[2], v10 = v[3], v11 = v[4], v12 = v[5], v20 = v[6],
              v21 = v[7], v22 = v[8], o0 = o[0], o1 = o[1], o2 = o[2];
  const float* out0 = OutputCurves ? (*t.output_curves)[0].data() : nullptr;
  const float* out1 = OutputCurves ? (*t.output_curves)[1].data() : nullptr;
  const float* out2 = OutputCurves ? (*t.output_curves)[2].data() : nullptr;
  std::size_t i = 0;
#if defined(__SSE2__)
  if constexpr (OutputCurves) {
    for (; i + 4 <= r.count; i += 4) {
      const std::uint8_t* s = r.src + i * r.src_stride;
      const std::size_t ss = r.src_stride;
      const Lanes4 a{
          _mm_setr_ps(in0[s[0]], in0[s[ss]], in0[s[2 * ss]], in0[s[3 * ss]]),
          _mm_setr_ps(in1[s[1]], in1[s[ss + 1]], in1[s[2 * ss + 1]], in1[s[3 * ss + 1]]),
          _mm_setr_ps(in2[s[2]], in2[s[ss + 2]], in2[s[2 * ss + 2]], in2[s[3 * ss + 2]])};
      alignas(16) std::int32_t q[3][4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q[0]), shaper_channel4(a, v00, v01, v02, o0, out0));
      _mm_store_si128(reinterpret_cast<__m128i*>(q[1]), shaper_channel4(a, v10, v11, v12, o1, out1));
      _mm_store_si128(reinterpret_cast<__m128i*>(q[2]), shaper_channel4(a, v20, v21, v22, o2, out2));
      for (std::size_t k = 0; k < 4; ++k) {
        std::uint8_t* d = r.dst + (i + k) * r.dst_stride;
        d[0] = static_cast<std::uint8_t>(q[0][k]);
        d[1] = static_cast<std::uint8_t>(q[1][k]);
        d[2] = static_cast<std::uint8_t>(q[2][k]);
        bulk::copy_extra_samples(s + k * ss, 3, d, 3, r.extra);
      }
    }
  }
#endif
  for (; i < r.count; ++i) {
    const std::uint8_t* s = r.src + i * r.src_stride;
    std::uint8_t* d = r.dst + i * r.dst_stride;
    const float a0 = in0[s[0]], a1 = in1[s[1]], a2 = in2[s[2]];
    float b0 = v00 * a0 + o0;
    b0 = b0 + v01 * a1;
    b0 = b0 + v02 * a2;
    float b1 = v10 * a0 + o1;
    b1 = b1 + v11 * a1;
    b1 = b1 + v12 * a2;
    float b2 = v20 * a0 + o2;
    b2 = b2 + v21 * a1;
    b2 = b2 + v22 * a2;
    if constexpr (OutputCurves) {
      b0 = output_curve_at(out0, b0);
      b1 = output_curve_at(out1, b1);
      b2 = output_curve_at(out2, b2);
    }
    d[0] = quantise_u8(b0);
    d[1] = quantise_u8(b1);
    d[2] = quantise_u8(b2);
    bulk::copy_extra_samples(s, 3, d, 3, r.extra);
  }
}

void run_shaper(const Transform& t, const Core::MatrixShaper& m, const Run8& r) {
  const std::uint32_t in = t.in_channels;
  if (in == 3 && t.out_channels == 3 && m.matrix && m.matrix->rows == 3 && m.matrix->cols == 3 &&
      (m.input_tables_u8.empty() || m.input_tables_u8.size() >= 3)) {
    if (t.output_curves) {
      run_shaper3<true>(t, m, r);
    } else {
      run_shaper3<false>(t, m, r);
    }
    return;
  }
  const bool curves = !m.input_tables_u8.empty();
  Scratch a{}, b{}, y{};
  for (std::size_t i = 0; i < r.count; ++i) {
    const std::uint8_t* s = r.src + i * r.src_stride;
    std::uint8_t* d = r.dst + i * r.dst_stride;
    if (curves) {
      for (std::uint32_t c = 0; c < in; ++c) a[c] = m.input_tables_u8[c][s[c]];
    } else {
      for (std::uint32_t c = 0; c < in; ++c) a[c] = bulk::kByteValues[s[c]];
    }
    apply_matrix(m.matrix, a, b, in);
    finish8(t, b, y);
    store(t, y, s, d, r.extra);
  }
}

void run_table3(const Transform& t, const clut::Clut& table, const Run8& r) {
#if defined(__SSE2__)
  if (run_table_lanes<Table3Lanes>(t, table, r)) return;
#endif
  const auto& strides = table.strides();
  const std::array<std::size_t, 3> steps{strides[0], strides[1], strides[2]};
  const auto& cells0 = t.cell_tables_u8[0];
  const auto& cells1 = t.cell_tables_u8[1];
  const auto& cells2 = t.cell_tables_u8[2];
  const std::size_t outputs = table.outputs() < 15 ? table.outputs() : 15;
  std::array<float, 15> v{};
  Scratch b{}, y{};
  for (std::size_t i = 0; i < r.count; ++i) {
    const std::uint8_t* s = r.src + i * r.src_stride;
    std::uint8_t* d = r.dst + i * r.dst_stride;
    const CellEntry e0 = cells0[s[0]], e1 = cells1[s[1]], e2 = cells2[s[2]];
    const std::uint32_t base = e0.offset + e1.offset + e2.offset;
    table.tetra_pub(base, steps, {e0.fraction, e1.fraction, e2.fraction}, v);
    for (std::size_t o = 0; o < outputs; ++o) b[o] = v[o];
    finish8(t, b, y);
    store(t, y, s, d, r.extra);
  }
}

void run_table4(const Transform& t, const clut::Clut& table, const Run8& r) {
#if defined(__SSE2__)
  if (run_table_lanes<Table4Lanes>(t, table, r)) return;
#endif
  const auto& strides = table.strides();
  const std::size_t plane = strides[0];
  const std::array<std::size_t, 3> steps{strides[1], strides[2], strides[3]};
  const auto& cells0 = t.cell_tables_u8[0];
  const auto& cells1 = t.cell_tables_u8[1];
  const auto& cells2 = t.cell_tables_u8[2];
  const auto& cells3 = t.cell_tables_u8[3];
  const std::size_t outputs = table.outputs() < 15 ? table.outputs() : 15;
  std::array<float, 15> lower{}, upper{};
  Scratch b{}, y{};
  for (std::size_t i = 0; i < r.count; ++i) {
    const std::uint8_t* s = r.src + i * r.src_stride;
    std::uint8_t* d = r.dst + i * r.dst_stride;
    const CellEntry e0 = cells0[s[0]], e1 = cells1[s[1]], e2 = cells2[s[2]],
                    e3 = cells3[s[3]];
    const std::uint32_t base = e0.offset + e1.offset + e2.offset + e3.offset;
    const std::array<float, 3> fractions{e1.fraction, e2.fraction, e3.fraction};
    table.tetra_pub(base, steps, fractions, lower);
    // On a grid plane of the first input the upper plane adds nothing.
    if (e0.fraction > 0.0f) {
      table.tetra_pub(base + plane, steps, fractions, upper);
      for (std::size_t o = 0; o < outputs; ++o) {
        lower[o] = (upper[o] - lower[o]) * e0.fraction + lower[o];
      }
    }
    for (std::size_t o = 0; o < outputs; ++o) b[o] = lower[o];
    finish8(t, b, y);
    store(t, y, s, d, r.extra);
  }
}

void run_general(const Transform& t, const Run8& r) {
  Scratch x{}, y{};
  for (std::size_t i = 0; i < r.count; ++i) {
    const std::uint8_t* s = r.src + i * r.src_stride;
    std::uint8_t* d = r.dst + i * r.dst_stride;
    for (std::uint32_t c = 0; c < t.in_channels; ++c) x[c] = bulk::kByteValues[s[c]];
    eval_fast_into(t, x.data(), y.data());
    store(t, y, s, d, r.extra);
  }
}

// The table paths read the first 3 or 4 samples of every pixel through the
// cell tables, whatever `in_channels` says.
void check_table_path(const Transform& t, const clut::Clut& table, std::size_t src_stride) {
  if (t.cell_tables_u8.size() < table.inputs()) {
    MW_PANIC("cell tables do not cover the table's inputs");
  }
  if (src_stride < table.inputs()) MW_PANIC("pixel stride smaller than the channel count");
}

}  // namespace

void Transform::run_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                       std::span<std::uint8_t> dst, std::size_t dst_stride,
                       std::size_t extra) const {
  bulk::check_run(*this, src_stride, dst_stride, extra);
  const std::size_t n = bulk::pixel_count(src.size(), src_stride, dst.size(), dst_stride);
  if (n == 0) return;
  bulk::check_channels(*this);
  const Run8 r{src.data(), src_stride, dst.data(), dst_stride, n, extra};
  if (const auto* shaper = core.get_if<Core::MatrixShaper>()) {
    run_shaper(*this, *shaper, r);
    return;
  }
  if (const auto* baked = core.get_if<Core::Clut>()) {
    const clut::Clut& table = baked->clut;
    if (table.inputs() == 3 || table.inputs() == 4) {
      check_table_path(*this, table, src_stride);
      if (table.inputs() == 3) {
        run_table3(*this, table, r);
      } else {
        run_table4(*this, table, r);
      }
      return;
    }
  }
  run_general(*this, r);
}

}  // namespace marblewick_cms::transform
