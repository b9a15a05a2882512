// The small tag types: XYZType, the curve elements ("curv" and "para"),
// multiLocalizedUnicodeType and the s15Fixed16 array of "chad".

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "libs/base/num_cast.hpp"
#include "libs/base/utf8.hpp"
#include "libs/cms/write.hpp"
#include "libs/cms/write/numbers.hpp"
#include "libs/cms/write/tags.hpp"

namespace marblewick_cms::write {

using detail::put_s15_fixed16;
using detail::put_sig;
using detail::put_u16;
using detail::put_u32;

Bytes xyz_type(double x, double y, double z) {
  Bytes out;
  out.reserve(20);
  put_sig(out, "XYZ ");
  put_u32(out, 0);
  put_s15_fixed16(out, x);
  put_s15_fixed16(out, y);
  put_s15_fixed16(out, z);
  return out;
}

namespace {

// Parameters a "para" of each function type carries, in the order g ... f.
constexpr std::size_t para_param_count(std::uint16_t function_type) {
  switch (function_type) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 4;
    case 3:
      return 5;
    default:
      return 7;
  }
}

void put_para(Bytes& out, std::uint16_t function_type, const curve::ParaParams& params) {
  put_sig(out, "para");
  put_u32(out, 0);
  put_u16(out, function_type);
  put_u16(out, 0);
  for (std::size_t i = 0; i < para_param_count(function_type); ++i) {
    put_s15_fixed16(out, params[i]);
  }
}

}  // namespace

Bytes curve_elem(const Curve& curve) {
  Bytes out;
  if (const auto* gamma = curve.get_if<Curve::Gamma>()) {
    // Always the parametric form, never a one-entry "curv": u8Fixed8 would
    // round the exponent to 1/256.
    put_para(out, 0, curve::ParaParams{gamma->g, 0, 0, 0, 0, 0, 0});
  } else if (const auto* para = curve.get_if<Curve::Parametric>()) {
    put_para(out, para->function_type, para->params);
  } else if (const auto* table = curve.get_if<Curve::Table>()) {
    out.reserve(12 + 2 * table->samples.size());
    put_sig(out, "curv");
    put_u32(out, 0);
    put_u32(out, marblewick_base::narrow<std::uint32_t>(table->samples.size()));
    for (float v : table->samples) put_u16(out, detail::normalised16(v));
  } else {
    put_sig(out, "curv");
    put_u32(out, 0);
    put_u32(out, 0);
  }
  return out;
}

namespace {

// Appends the UTF-16 code units of `text`, big-endian. A byte sequence that
// is not valid UTF-8 becomes U+FFFD, one per maximal invalid subpart, the way
// the reader decodes bytes.
std::size_t put_utf16_of_utf8(Bytes& out, std::string_view text) {
  std::size_t units = 0;
  const auto unit = [&](std::uint32_t u) {
    put_u16(out, static_cast<std::uint16_t>(u));
    ++units;
  };
  const auto code_point = [&](std::uint32_t cp) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  };
  for (std::size_t i = 0; i < text.size();) code_point(marblewick_base::next_code_point_lossy(text, i));
  return units;
}

}  // namespace

Bytes mluc(std::string_view text) {
  Bytes units;
  units.reserve(2 * text.size());
  const std::size_t count = put_utf16_of_utf8(units, text);
  Bytes out;
  out.reserve(28 + units.size());
  put_sig(out, "mluc");
  put_u32(out, 0);
  put_u32(out, 1);   // one record
  put_u32(out, 12);  // record size
  put_sig(out, "enUS");
  put_u32(out, marblewick_base::narrow<std::uint32_t>(2 * count));
  put_u32(out, 28);
  out.insert(out.end(), units.begin(), units.end());
  return out;
}

namespace detail {

Bytes sf32_matrix(const std::array<double, 9>& matrix) {
  Bytes out;
  out.reserve(44);
  put_sig(out, "sf32");
  put_u32(out, 0);
  for (double v : matrix) put_s15_fixed16(out, v);
  return out;
}

}  // namespace detail

}  // namespace marblewick_cms::write
