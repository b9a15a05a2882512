#pragma once
// AF containers built byte by byte for the tests: a 68-byte header, data
// blocks and allocation tables, laid out as the format describes them.

#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libs/base/crc32.hpp"

namespace marblewick_affinity::testing {

using Bytes = std::vector<std::byte>;

inline Bytes bytes_of(std::string_view s) {
  Bytes b(s.size());
  std::memcpy(b.data(), s.data(), s.size());
  return b;
}

inline void put(Bytes& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(std::byte(v >> (8 * i)));
}
inline void put_tag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(std::byte(tag[i]));
}
inline void patch(Bytes& b, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = std::byte(v >> (8 * i));
}

inline Bytes zlib_of(const Bytes& plain) {
  uLongf n = compressBound(plain.size());
  Bytes out(n);
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6);
  out.resize(n);
  return out;
}

inline Bytes zstd_of(const Bytes& plain) {
  Bytes out(ZSTD_compressBound(plain.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), plain.data(), plain.size(), 3));
  return out;
}

struct Record {
  std::uint32_t id = 0;
  std::uint8_t kind = 0;  // 0 named, 1 unnamed, 2 removed
  std::uint64_t offset = 0;
  std::uint64_t decoded = 0;
  std::uint64_t stored = 0;
  std::uint32_t crc = 0;
  std::uint8_t flags = 0;  // or the method code in #FAT and #FT2 tables
  std::string name;
};

class ContainerBuilder {
 public:
  ContainerBuilder() {
    put(b_, 0x414BFF00, 4);
    put(b_, 10, 2);  // version
    put(b_, 0, 2);   // variant
    put_tag(b_, "nsrP");
    put_tag(b_, "#Inf");
    b_.resize(64);
    put_tag(b_, "Prot");
  }

  // A data block; gives its offset.
  std::uint64_t data(const Bytes& stored) {
    const std::uint64_t at = b_.size();
    put_tag(b_, "#Fil");
    b_.insert(b_.end(), stored.begin(), stored.end());
    return at;
  }

  // A named entry record holding `plain`, stored with `flags`' compression
  // (the predictor bits are only recorded: `plain` is stored as given).
  Record entry(std::uint32_t id, std::string name, const Bytes& plain, std::uint8_t flags = 0,
               std::uint32_t crc_of_decoded = 0, bool use_crc = false) {
    const std::uint8_t c = flags & 3;
    const Bytes stored = c == 1 ? zlib_of(plain) : c == 2 ? zstd_of(plain) : plain;
    Record r;
    r.id = id;
    r.name = std::move(name);
    r.offset = data(stored);
    r.decoded = plain.size();
    r.stored = stored.size();
    r.crc = use_crc ? crc_of_decoded : marblewick_base::crc32(plain);
    r.flags = flags;
    return r;
  }

  // An allocation table; gives its offset. The next offset is patched by
  // link().
  std::uint64_t table(const std::vector<Record>& records, std::uint64_t generation = 1, const char* tag = "#FT3",
                      std::uint16_t trailers = 0) {
    const std::uint64_t at = b_.size();
    put_tag(b_, tag);
    put(b_, 0, 8);  // next
    put(b_, generation, 8);
    b_.resize(b_.size() + 24);
    put(b_, records.size(), 4);
    put(b_, 0, 8);
    put(b_, trailers, 2);
    b_.push_back(std::byte{0});
    const std::string t(tag);
    const int extra = t == "#FAT" ? 0 : t == "#FT4" ? 8 : 4;
    for (const Record& r : records) {
      put(b_, r.id, 4);
      b_.push_back(std::byte(r.kind));
      if (r.kind == 2) continue;
      put(b_, r.offset, 8);
      put(b_, r.decoded, 8);
      put(b_, r.stored, 8);
      put(b_, r.crc, 4);
      b_.push_back(std::byte(r.flags));
      b_.resize(b_.size() + extra, std::byte{0xEE});
      if (r.kind == 0) {
        put(b_, r.name.size(), 2);
        for (char ch : r.name) b_.push_back(std::byte(ch));
      }
    }
    for (std::uint16_t i = 0; i < trailers; ++i) {
      put(b_, 3, 2);
      b_.resize(b_.size() + 10 + 3, std::byte{0x55});
    }
    return at;
  }

  // Chains the tables in this order, the first from the header.
  void link(const std::vector<std::uint64_t>& tables) {
    patch(b_, 16, tables.empty() ? 0 : tables[0], 8);
    for (std::size_t i = 0; i + 1 < tables.size(); ++i) patch(b_, tables[i] + 4, tables[i + 1], 8);
  }

  Bytes& bytes() { return b_; }

 private:
  Bytes b_;
};

}  // namespace marblewick_affinity::testing
