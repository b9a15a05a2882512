#pragma once
// Tag type decoders behind Profile::parse (private to the profile module and
// its tests). Each takes the bytes of one tag, already checked to lie inside
// the profile, and returns a value or a CmsError; none aborts on bad input.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/cms/curve.hpp"
#include "libs/cms/lib.hpp"
#include "libs/cms/math.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/profile.hpp"

namespace marblewick_cms::profile {

using Bytes = std::span<const std::uint8_t>;

// Limits on what one profile may claim.
inline constexpr std::uint32_t kMaxTags = 1024;
inline constexpr std::uint64_t kCurveSampleBudget = 16'777'216;  // sampled entries per parse
inline constexpr std::uint32_t kMaxCurveEntries = 1'048'576;     // per "curv"
inline constexpr std::uint64_t kMaxClutValues = 16'777'216;      // per table

// --- Big-endian numbers (callers check the bounds first) ---

inline std::uint16_t read_u16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint32_t read_u32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
inline double read_s15f16(Bytes b, std::size_t at) {
  return static_cast<double>(static_cast<std::int32_t>(read_u32(b, at))) / 65536.0;
}
inline double read_u8f8(Bytes b, std::size_t at) {
  return static_cast<double>(read_u16(b, at)) / 256.0;
}
// Normalised samples, divided in 32-bit floats.
inline float read_sample8(Bytes b, std::size_t at) { return static_cast<float>(b[at]) / 255.0f; }
inline float read_sample16(Bytes b, std::size_t at) {
  return static_cast<float>(read_u16(b, at)) / 65535.0f;
}
// A four-character signature as the big-endian number the header holds.
inline constexpr std::uint32_t sig(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// --- Texts for messages and text tags ---

// UTF-8 with every ill-formed sequence replaced by U+FFFD (one per maximal
// ill-formed subpart).
std::string utf8_lossy(Bytes bytes);
// A signature's four bytes as text: utf8_lossy of them ("wtpt").
std::string signature_text(std::uint32_t signature);
// The debug form of a text: double quotes around it, a backslash before an
// embedded quote or backslash, control characters as \0 \t \n \r or
// \u{hex}. `"sf32"`.
std::string debug_quoted(const std::string& utf8);
// Removes Unicode white space at both ends of UTF-8 text.
std::string trim_unicode_space(const std::string& utf8);
// Appends one code point (at most U+10FFFF, no surrogates) as UTF-8.
void append_code_point(std::string& out, char32_t c);

// --- Decoders ---

// XYZType: "XYZ " and at least 20 bytes, else Invalid "tag {} is not
// XYZType" with `tag_signature` as text.
std::expected<math::Xyz, CmsError> decode_xyz(Bytes tag, std::uint32_t tag_signature);

// The "sf32" array of a chromatic adaptation tag: the first nine numbers, or
// none for anything else (never an error).
std::optional<math::Mat3> decode_chad(Bytes tag);

// One curve ("curv" or "para") from its first byte to the end of the
// enclosing tag, and the bytes it occupies (before padding).
struct ParsedCurve {
  curve::Curve curve;
  std::size_t size = 0;
};
std::expected<ParsedCurve, CmsError> parse_curve(Bytes from_curve);

// n curves one after another from `start` (relative to the tag's first
// byte), each beginning on a multiple of 4 bytes after the previous one.
std::expected<std::vector<curve::Curve>, CmsError> parse_curves_at(Bytes tag, std::uint64_t start,
                                                                    std::uint32_t n);

// The per-thread curve-sample budget. Profile::parse resets it; every
// sampled "curv" read afterwards on the thread draws its entry count.
void reset_curve_sample_budget();
std::uint64_t curve_samples_left();
std::expected<void, CmsError> charge_curve_samples(std::uint64_t entries);

// Which tags a lookup was found under: AToB (device to connection space) or
// BToA (connection space to device). Only lut8/lut16 matrices depend on it.
enum class LutDirection : std::uint8_t { DeviceToPcs, PcsToDevice };

std::expected<Lut, CmsError> parse_lut(Bytes tag, LutDirection direction);

// The CLUT and the matrix of "mAB " and "mBA ", at offsets from the tag's
// first byte.
std::expected<pipeline::Stage, CmsError> lut_ab_clut(Bytes tag, std::uint64_t offset,
                                                     std::uint32_t inputs, std::uint32_t outputs);
std::expected<pipeline::Stage, CmsError> lut_ab_matrix(Bytes tag, std::uint64_t offset);

// "desc", "text" or "mluc" as text; anything unreadable is empty.
std::string parse_text(Bytes tag);

}  // namespace marblewick_cms::profile
