#include "libs/affinity/model/reader.hpp"

#include <cmath>

#include "libs/base/num_cast.hpp"

namespace marblewick_affinity::model {

void Reader::warn(std::string_view text) {
  auto it = warning_counts.find(text);
  if (it == warning_counts.end()) {
    warning_counts.emplace(std::string(text), 1);
  } else {
    count(it->second, 1);
  }
}

std::vector<std::string> Reader::warnings() const {
  std::vector<std::string> out;
  out.reserve(warning_counts.size());
  for (const auto& [text, n] : warning_counts) {
    out.push_back(n == 1 ? text : text + " (" + std::to_string(n) + "\u00D7)");
  }
  return out;
}

void Reader::count(std::uint64_t& counter, std::uint64_t n) { counter = marblewick_base::saturating_add(counter, n); }

std::optional<std::int64_t> integer(const stream::Value* value) {
  if (!value) return std::nullopt;
  if (auto i = value->as_int()) return i;
  if (auto u = value->as_uint(); u && *u < (std::uint64_t{1} << 63)) return std::int64_t(*u);
  return std::nullopt;
}

Affine local_transform(const stream::Stream& stream, std::uint32_t object) {
  const stream::Value* v = stream.get(object, "Xfrm");
  if (!v) return Affine::identity();
  auto list = v->as_float_list();
  if (!list || list->size() != 6) return Affine::identity();
  for (double x : *list) {
    if (!std::isfinite(x)) return Affine::identity();
  }
  const auto& n = *list;
  return {n[0], n[3], n[1], n[4], n[2], n[5]};
}

std::string_view describe(stream::Tag c) {
  using stream::tag;
  if (c == tag("PCrv")) return "curve";
  if (c == tag("ShpN") || c == tag("ShRN") || c == tag("SNEN") || c == tag("SNRR")) return "shape";
  if (c == tag("Slic") || c == tag("SlcP")) return "slice";
  if (c == tag("Rstr")) return "pixel";
  if (c == tag("ImgN")) return "image";
  if (c == tag("EmbN")) return "embedded document";
  if (c == tag("MPIN")) return "master page instance";
  if (c == tag("3DLA")) return "3D";
  if (c == tag("MRst")) return "mask";
  if (c == tag("FRst")) return "fill";
  if (c == tag("Comp")) return "compound";
  if (((c >> 8) & 0xFF) == 'R' && (c & 0xFF) == 'A') return "adjustment";
  return "unknown";
}

std::optional<std::uint8_t> blend_code(stream::Pair p) {
  if (p.first == 0) return 0;
  struct Row {
    std::uint16_t first, second;
    std::uint8_t code;
  };
  static constexpr Row kRows[] = {
      {1, 0, 2},   {2, 1, 3},   {2, 0, 4},   {3, 0, 5},   {4, 0, 6},   {6, 1, 7},   {5, 0, 8},
      {6, 0, 9},   {7, 0, 10},  {8, 0, 11},  {9, 0, 12},  {10, 0, 13}, {11, 0, 14}, {12, 0, 15},
      {15, 1, 16}, {13, 0, 17}, {14, 0, 18}, {15, 0, 19}, {16, 0, 20}, {17, 0, 21}, {18, 0, 22},
      {19, 0, 23}, {20, 0, 24}, {21, 0, 25}, {22, 0, 26}, {23, 0, 27}, {24, 0, 28}, {25, 0, 29},
  };
  for (const Row& r : kRows) {
    if (r.first == p.first && r.second == p.second) return r.code;
  }
  return std::nullopt;
}

}  // namespace marblewick_affinity::model
