#pragma once
// Small hand-built ICC byte fixtures for the profile tests: big-endian
// numbers, tag elements and a profile builder that lays tags out after the
// tag table (each on a multiple of 4) or at offsets the test chooses.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace icc_fixture {

using Bytes = std::vector<std::uint8_t>;

inline void put_u8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void put_u16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void put_u32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void put_sig(Bytes& b, std::string_view s) {
  for (std::size_t i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s[i]));
}
inline void put_s15(Bytes& b, double v) {
  put_u32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0))));
}
inline void pad4(Bytes& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Bytes padded(Bytes b) {
  pad4(b);
  return b;
}

// Type signature and four reserved bytes.
inline Bytes type_head(std::string_view type) {
  Bytes b;
  put_sig(b, type);
  put_u32(b, 0);
  return b;
}

inline Bytes xyz(double x, double y, double z) {
  Bytes b = type_head("XYZ ");
  put_s15(b, x);
  put_s15(b, y);
  put_s15(b, z);
  return b;
}

inline Bytes sf32(const std::vector<double>& values) {
  Bytes b = type_head("sf32");
  for (double v : values) put_s15(b, v);
  return b;
}

inline Bytes curv(const std::vector<std::uint16_t>& entries) {
  Bytes b = type_head("curv");
  put_u32(b, static_cast<std::uint32_t>(entries.size()));
  for (auto e : entries) put_u16(b, e);
  return b;
}

inline Bytes para(std::uint16_t type, const std::vector<double>& params) {
  Bytes b = type_head("para");
  put_u16(b, type);
  put_u16(b, 0);
  for (double v : params) put_s15(b, v);
  return b;
}

inline Bytes text(std::string_view s) {
  Bytes b = type_head("text");
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// textDescriptionType with an ASCII part of length `declared` (default: the
// text and its zero).
inline Bytes desc(std::string_view s, std::optional<std::uint32_t> declared = std::nullopt) {
  Bytes b = type_head("desc");
  put_u32(b, declared ? *declared : static_cast<std::uint32_t>(s.size() + 1));
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
  for (int i = 0; i < 4 + 2 + 67 + 1; ++i) b.push_back(0);  // empty Unicode and ScriptCode parts
  return b;
}

// multiLocalizedUnicodeType; each record (language, UTF-16 code units).
struct MlucRecord {
  std::string language;
  std::u16string text;
};
inline Bytes mluc(const std::vector<MlucRecord>& records) {
  Bytes b = type_head("mluc");
  put_u32(b, static_cast<std::uint32_t>(records.size()));
  put_u32(b, 12);
  std::uint32_t offset = 16 + 12 * static_cast<std::uint32_t>(records.size());
  Bytes strings;
  for (const auto& r : records) {
    put_sig(b, r.language + "US");
    put_u32(b, static_cast<std::uint32_t>(2 * r.text.size()));
    put_u32(b, offset + static_cast<std::uint32_t>(strings.size()));
    for (char16_t c : r.text) put_u16(strings, c);
  }
  b.insert(b.end(), strings.begin(), strings.end());
  return b;
}

// lut8Type/lut16Type with the given dimensions; tables and CLUT filled with
// `fill` (a function of the running value index) unless `body` is given.
struct Mft {
  bool wide = true;
  std::uint8_t in = 3, out = 3, grid = 2;
  std::vector<double> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::uint16_t n_in = 2, n_out = 2;
};
inline Bytes mft(const Mft& m, std::size_t drop_tail = 0) {
  Bytes b = type_head(m.wide ? "mft2" : "mft1");
  put_u8(b, m.in);
  put_u8(b, m.out);
  put_u8(b, m.grid);
  put_u8(b, 0);
  for (double v : m.matrix) put_s15(b, v);
  const std::size_t n_in = m.wide ? m.n_in : 256, n_out = m.wide ? m.n_out : 256;
  if (m.wide) {
    put_u16(b, m.n_in);
    put_u16(b, m.n_out);
  }
  auto put_sample = [&](double v) {
    if (m.wide)
      put_u16(b, static_cast<std::uint32_t>(std::lround(v * 65535.0)));
    else
      put_u8(b, static_cast<std::uint32_t>(std::lround(v * 255.0)));
  };
  for (std::size_t c = 0; c < m.in; ++c)
    for (std::size_t k = 0; k < n_in; ++k) put_sample(double(k) / double(n_in - 1));
  std::size_t nodes = 1;
  for (std::size_t c = 0; c < m.in; ++c) nodes *= m.grid;
  for (std::size_t k = 0; k < nodes * m.out; ++k) put_sample(double(k % 7) / 6.0);
  for (std::size_t c = 0; c < m.out; ++c)
    for (std::size_t k = 0; k < n_out; ++k) put_sample(double(k) / double(n_out - 1));
  b.resize(b.size() - drop_tail);
  return b;
}

// The CLUT element of "mAB "/"mBA ".
inline Bytes ab_clut(const std::vector<std::uint8_t>& grid, std::uint8_t outputs,
                     std::uint8_t precision, const std::vector<double>& values) {
  Bytes b;
  for (std::size_t i = 0; i < 16; ++i) put_u8(b, i < grid.size() ? grid[i] : 0);
  put_u8(b, precision);
  put_u8(b, 0);
  put_u16(b, 0);
  (void)outputs;
  for (double v : values) {
    if (precision == 1)
      put_u8(b, static_cast<std::uint32_t>(std::lround(v * 255.0)));
    else
      put_u16(b, static_cast<std::uint32_t>(std::lround(v * 65535.0)));
  }
  return b;
}

inline Bytes ab_matrix(const std::vector<double>& twelve) {
  Bytes b;
  for (double v : twelve) put_s15(b, v);
  return b;
}

// "mAB "/"mBA " from elements placed in the given order after the 32-byte
// head; an empty element is absent (offset 0). Offsets may be overridden.
struct AbElements {
  std::vector<Bytes> b, m, a;  // curves, each padded
  Bytes matrix, clut;
};
struct AbOverride {
  std::optional<std::uint32_t> b = {}, matrix = {}, m = {}, clut = {}, a = {};
};
inline Bytes lut_ab(std::string_view type, std::uint8_t in, std::uint8_t out,
                    const AbElements& e, const AbOverride& o = {}) {
  Bytes body;
  std::uint32_t off_b = 0, off_matrix = 0, off_m = 0, off_clut = 0, off_a = 0;
  auto place_curves = [&](const std::vector<Bytes>& curves, std::uint32_t& off) {
    if (curves.empty()) return;
    off = 32 + static_cast<std::uint32_t>(body.size());
    for (const Bytes& c : curves) {
      body.insert(body.end(), c.begin(), c.end());
      pad4(body);
    }
  };
  auto place = [&](const Bytes& element, std::uint32_t& off) {
    if (element.empty()) return;
    off = 32 + static_cast<std::uint32_t>(body.size());
    body.insert(body.end(), element.begin(), element.end());
    pad4(body);
  };
  place_curves(e.b, off_b);
  place(e.matrix, off_matrix);
  place_curves(e.m, off_m);
  place(e.clut, off_clut);
  place_curves(e.a, off_a);
  Bytes b = type_head(type);
  put_u8(b, in);
  put_u8(b, out);
  put_u16(b, 0);
  put_u32(b, o.b.value_or(off_b));
  put_u32(b, o.matrix.value_or(off_matrix));
  put_u32(b, o.m.value_or(off_m));
  put_u32(b, o.clut.value_or(off_clut));
  put_u32(b, o.a.value_or(off_a));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A profile: 128-byte header, tag table, then the tag data.
struct Tag {
  // Data placed after the table.
  Tag(std::string sig, Bytes bytes) : signature(std::move(sig)), data(std::move(bytes)) {}
  // An entry with the table values given and nothing placed.
  Tag(std::string sig, Bytes bytes, std::uint32_t at, std::uint32_t length)
      : signature(std::move(sig)), data(std::move(bytes)), offset(at), size(length) {}

  std::string signature;
  Bytes data;
  std::optional<std::uint32_t> offset, size;
};
struct ProfileLayout {
  std::string device_class = "mntr";
  std::string color_space = "RGB ";
  std::string pcs = "XYZ ";
  std::uint32_t intent = 0;
  std::uint8_t major = 4, minor = 0x30;
  std::optional<std::uint32_t> declared_size;  // default: the real size
  std::vector<Tag> tags;
  std::size_t total_size = 0;  // pad the result with zeros up to this
};
inline Bytes build(const ProfileLayout& layout) {
  Bytes out(128, 0);
  auto set_sig = [&](std::size_t at, std::string_view s) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(s[i]);
  };
  auto set_u32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  out[8] = layout.major;
  out[9] = layout.minor;
  set_sig(12, layout.device_class);
  set_sig(16, layout.color_space);
  set_sig(20, layout.pcs);
  set_sig(36, "acsp");
  set_u32(64, layout.intent);
  put_u32(out, static_cast<std::uint32_t>(layout.tags.size()));
  const std::size_t table = out.size();
  out.resize(table + 12 * layout.tags.size());
  for (std::size_t i = 0; i < layout.tags.size(); ++i) {
    const Tag& t = layout.tags[i];
    std::uint32_t offset = 0;
    if (!t.offset) {
      pad4(out);
      offset = static_cast<std::uint32_t>(out.size());
      out.insert(out.end(), t.data.begin(), t.data.end());
    }
    set_sig(table + 12 * i, t.signature);
    set_u32(table + 12 * i + 4, t.offset.value_or(offset));
    set_u32(table + 12 * i + 8, t.size.value_or(static_cast<std::uint32_t>(t.data.size())));
  }
  if (out.size() < layout.total_size) out.resize(layout.total_size, 0);
  set_u32(0, layout.declared_size.value_or(static_cast<std::uint32_t>(out.size())));
  return out;
}

}  // namespace icc_fixture
