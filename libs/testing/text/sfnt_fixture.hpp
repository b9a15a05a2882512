#pragma once
// Tiny OpenType files built in memory: faces with a few name records and a
// format 12 character map, single or gathered into a collection.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_testing::text {

using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& b, std::uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct FaceSpec {
  std::vector<std::pair<std::uint16_t, std::string>> names;  // (name id, ASCII text), Windows
  std::vector<char32_t> chars;                               // mapped to glyphs 1, 2, ...
  std::uint16_t axes = 0;  // with axes: an 'fvar' header claiming that many (no records)
  std::uint16_t weight = 0;  // with a weight: an 'OS/2' table with it and the italic bit
  bool italic = false;
};

// The tables of a face: (tag, bytes).
inline std::vector<std::pair<std::string, Bytes>> face_tables(const FaceSpec& f) {
  Bytes name;
  put(name, 0, 2);
  put(name, f.names.size(), 2);
  put(name, 6 + 12 * f.names.size(), 2);
  Bytes strings;
  for (const auto& [id, text] : f.names) {
    put(name, 3, 2);
    put(name, 1, 2);
    put(name, 0x0409, 2);
    put(name, id, 2);
    put(name, text.size() * 2, 2);
    put(name, strings.size(), 2);
    for (char c : text) put(strings, static_cast<unsigned char>(c), 2);
  }
  name.insert(name.end(), strings.begin(), strings.end());

  Bytes cmap;
  put(cmap, 0, 2);
  put(cmap, 1, 2);
  put(cmap, 3, 2);
  put(cmap, 10, 2);
  put(cmap, 12, 4);
  put(cmap, 12, 2);
  put(cmap, 0, 2);
  put(cmap, 16 + 12 * f.chars.size(), 4);
  put(cmap, 0, 4);
  put(cmap, f.chars.size(), 4);
  for (std::size_t i = 0; i < f.chars.size(); ++i) {
    put(cmap, f.chars[i], 4);
    put(cmap, f.chars[i], 4);
    put(cmap, i + 1, 4);
  }
  Bytes maxp;
  put(maxp, 0x00005000, 4);
  put(maxp, f.chars.size() + 1, 2);
  std::vector<std::pair<std::string, Bytes>> tables = {
      {"cmap", cmap}, {"maxp", maxp}, {"name", name}};
  if (f.weight > 0) {
    Bytes os2(78, 0);
    os2[4] = static_cast<std::uint8_t>(f.weight >> 8);
    os2[5] = static_cast<std::uint8_t>(f.weight);
    os2[7] = 5;  // normal width
    os2[63] = f.italic ? 1 : 0;
    tables.insert(tables.begin(), {"OS/2", os2});
  }
  if (f.axes > 0) {
    Bytes fvar;
    put(fvar, 0x00010000, 4);
    put(fvar, 16, 2);
    put(fvar, 2, 2);
    put(fvar, f.axes, 2);
    put(fvar, 20, 2);
    put(fvar, 0, 2);
    put(fvar, 4 + 4 * f.axes, 2);
    tables.insert(tables.begin() + 1, {"fvar", fvar});
  }
  return tables;
}

// Faces laid out one after another; each face's table directory at the
// returned offsets. `collection` adds the "ttcf" header.
inline Bytes font_file(const std::vector<FaceSpec>& faces, bool collection) {
  std::vector<std::vector<std::pair<std::string, Bytes>>> tables;
  for (const auto& f : faces) tables.push_back(face_tables(f));
  Bytes out;
  const std::size_t header = collection ? 12 + 4 * faces.size() : 0;
  std::size_t at = header;
  std::vector<std::size_t> dir_offsets;
  for (const auto& t : tables) {
    dir_offsets.push_back(at);
    at += 12 + 16 * t.size();
    for (const auto& [tag, bytes] : t) at += (bytes.size() + 3) & ~std::size_t{3};
  }
  if (collection) {
    out.insert(out.end(), {'t', 't', 'c', 'f'});
    put(out, 0x00010000, 4);
    put(out, faces.size(), 4);
    for (auto off : dir_offsets) put(out, off, 4);
  }
  for (const auto& t : tables) {
    std::size_t data_at = out.size() + 12 + 16 * t.size();
    put(out, 0x00010000, 4);
    put(out, t.size(), 2);
    put(out, 0, 6);
    for (const auto& [tag, bytes] : t) {
      out.insert(out.end(), tag.begin(), tag.end());
      put(out, 0, 4);
      put(out, data_at, 4);
      put(out, bytes.size(), 4);
      data_at += (bytes.size() + 3) & ~std::size_t{3};
    }
    for (const auto& [tag, bytes] : t) {
      out.insert(out.end(), bytes.begin(), bytes.end());
      out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    }
  }
  return out;
}

}  // namespace marblewick_testing::text
