// lutAtoBType ("mAB ") and lutBtoAType ("mBA "): the lookup's stages are
// matched against the element lists the type can hold, then written as the
// 32-byte header followed by B curves, matrix, M curves, CLUT and A curves,
// every element padded to a multiple of 4.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "libs/cms/profile.hpp"
#include "libs/cms/write.hpp"
#include "libs/cms/write/numbers.hpp"
#include "libs/cms/write/tags.hpp"

namespace marblewick_cms::write::detail {

namespace {

// The elements of one lookup, named as in the tag type; null when absent.
struct AbElements {
  const Stage::Curves* b = nullptr;
  const Stage::Matrix* matrix = nullptr;
  const Stage::Curves* m = nullptr;
  const Stage::Clut* clut = nullptr;
  const Stage::Curves* a = nullptr;
};

// Matches the device-to-PCS processing orders [B], [M, Matrix, B],
// [A, Clut, B] and [A, Clut, M, Matrix, B]. The PCS-to-device orders are the
// same lists reversed, so the caller hands those in back to front.
template <class Stages>
std::optional<AbElements> match_ab(const Stages& s) {
  const auto curves = [&](std::size_t i) { return s[i].template get_if<Stage::Curves>(); };
  const auto matrix = [&](std::size_t i) { return s[i].template get_if<Stage::Matrix>(); };
  const auto clut = [&](std::size_t i) { return s[i].template get_if<Stage::Clut>(); };
  AbElements e;
  switch (s.size()) {
    case 1:
      e.b = curves(0);
      break;
    case 3:
      if (matrix(1)) {
        e.m = curves(0), e.matrix = matrix(1), e.b = curves(2);
        if (!e.m) return std::nullopt;
      } else {
        e.a = curves(0), e.clut = clut(1), e.b = curves(2);
        if (!e.a || !e.clut) return std::nullopt;
      }
      break;
    case 5:
      e.a = curves(0), e.clut = clut(1), e.m = curves(2), e.matrix = matrix(3), e.b = curves(4);
      if (!e.a || !e.clut || !e.m || !e.matrix) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  if (!e.b) return std::nullopt;
  return e;
}

template <class T>
class Reversed {
 public:
  explicit Reversed(std::span<const T> items) : items_(items) {}
  std::size_t size() const { return items_.size(); }
  const T& operator[](std::size_t i) const { return items_[items_.size() - 1 - i]; }

 private:
  std::span<const T> items_;
};

bool has_curves(const Stage::Curves* stage, std::uint32_t count) {
  return stage == nullptr || stage->curves.size() == count;
}

// Only what the reader reads back as written: a CLUT whose channel counts
// match the lookup's and whose grid fits the one-byte counts, a 3 x 3 matrix
// with three offsets, curve stages of the right width and, without a CLUT,
// as many outputs as inputs.
bool fits_channels(const AbElements& e, std::uint32_t inputs, std::uint32_t outputs,
                   Direction direction) {
  if (inputs < 1 || inputs > 15 || outputs < 1 || outputs > 15) return false;
  // The B and M curves sit on the PCS side: the outputs of an "mAB ", the
  // inputs of an "mBA "; the A curves on the device side.
  const bool to_pcs = direction == Direction::DeviceToPcs;
  const std::uint32_t pcs_side = to_pcs ? outputs : inputs;
  const std::uint32_t device_side = to_pcs ? inputs : outputs;
  if (!has_curves(e.b, pcs_side) || !has_curves(e.m, pcs_side) || !has_curves(e.a, device_side)) {
    return false;
  }
  if (e.matrix != nullptr &&
      (e.matrix->rows != 3 || e.matrix->cols != 3 || e.matrix->coefficients.size() != 9 ||
       e.matrix->offsets.size() != 3)) {
    return false;
  }
  if (e.clut == nullptr) return inputs == outputs;
  const Clut& clut = e.clut->clut;
  if (clut.inputs() != inputs || clut.outputs() != outputs) return false;
  if (std::ranges::any_of(clut.grid(), [](std::uint32_t g) { return g < 1 || g > 255; })) {
    return false;
  }
  return clut.data().size() <= max_clut_values;
}

void put_curves(Bytes& out, const Stage::Curves& stage) {
  for (const Curve& c : stage.curves) {
    const Bytes elem = curve_elem(c);
    out.insert(out.end(), elem.begin(), elem.end());
    pad4(out);
  }
}

void put_matrix(Bytes& out, const Stage::Matrix& matrix) {
  for (double v : matrix.coefficients) put_s15_fixed16(out, v);
  for (double v : matrix.offsets) put_s15_fixed16(out, v);
}

void put_clut(Bytes& out, const Clut& clut) {
  for (std::size_t i = 0; i < 16; ++i) {
    put_u8(out, i < clut.grid().size() ? static_cast<std::uint8_t>(clut.grid()[i]) : 0);
  }
  put_u8(out, 2);  // 16-bit values, whatever precision the table came with
  put_u8(out, 0);
  put_u16(out, 0);
  for (float v : clut.data()) put_u16(out, normalised16(v));
  pad4(out);
}

std::uint32_t offset_here(const Bytes& out) { return static_cast<std::uint32_t>(out.size()); }

}  // namespace

std::optional<Bytes> lut_ab(std::span<const Stage> stages, std::uint32_t inputs,
                            std::uint32_t outputs, Direction direction) {
  const std::optional<AbElements> matched =
      direction == Direction::DeviceToPcs ? match_ab(stages) : match_ab(Reversed<Stage>(stages));
  if (!matched || !fits_channels(*matched, inputs, outputs, direction)) return std::nullopt;
  const AbElements& e = *matched;

  Bytes out;
  put_sig(out, direction == Direction::DeviceToPcs ? "mAB " : "mBA ");
  put_u32(out, 0);
  put_u8(out, static_cast<std::uint8_t>(inputs));
  put_u8(out, static_cast<std::uint8_t>(outputs));
  put_u16(out, 0);
  // Offsets of B, matrix, M, CLUT and A; filled in as the elements land.
  const std::size_t offsets_at = out.size();
  out.resize(out.size() + 20, 0);
  std::uint32_t offsets[5] = {};

  offsets[0] = offset_here(out);
  put_curves(out, *e.b);
  if (e.matrix) {
    offsets[1] = offset_here(out);
    put_matrix(out, *e.matrix);
  }
  if (e.m) {
    offsets[2] = offset_here(out);
    put_curves(out, *e.m);
  }
  if (e.clut) {
    offsets[3] = offset_here(out);
    put_clut(out, e.clut->clut);
  }
  if (e.a) {
    offsets[4] = offset_here(out);
    put_curves(out, *e.a);
  }

  Bytes table;
  for (std::uint32_t offset : offsets) put_u32(table, offset);
  std::ranges::copy(table, out.begin() + static_cast<std::ptrdiff_t>(offsets_at));
  return out;
}

}  // namespace marblewick_cms::write::detail

namespace marblewick_cms::write {

std::optional<Bytes> encode_ab(const profile::Lut& lut, Direction direction) {
  return detail::lut_ab(lut.stages, lut.inputs, lut.outputs, direction);
}

}  // namespace marblewick_cms::write
