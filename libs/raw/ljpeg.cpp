#include "libs/raw/ljpeg.hpp"

#include <fmt/format.h>

#include <optional>

namespace marblewick_raw::ljpeg {

namespace {

RawError malformed(const char* text) { return RawError::malformed(text); }

std::int32_t extend(std::uint32_t v, unsigned s) {
  // The JPEG sign extension: a leading 0 bit marks a negative difference.
  if (v >> (s - 1)) return static_cast<std::int32_t>(v);
  return static_cast<std::int32_t>(v) - static_cast<std::int32_t>((1u << s) - 1);
}

std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

}  // namespace

std::expected<Huffman, RawError> Huffman::build(std::span<const std::uint8_t, 16> counts,
                                                std::span<const std::uint8_t> symbols) {
  std::size_t total = 0;
  for (std::uint8_t c : counts) total += c;
  if (total < 1 || total > 256 || symbols.size() < total) return std::unexpected(malformed("bad Huffman table"));
  Huffman h;
  h.symbols.assign(symbols.begin(), symbols.begin() + static_cast<std::ptrdiff_t>(total));
  std::uint32_t code = 0;
  std::size_t k = 0;
  for (unsigned len = 1; len <= 16; ++len) {
    const unsigned n = counts[len - 1];
    if (len >= 14 && n > 0) {
      h.min_code[len - 14] = static_cast<std::int32_t>(code);
      h.first_symbol[len - 14] = static_cast<std::int32_t>(k);
    }
    for (unsigned i = 0; i < n; ++i, ++k, ++code) {
      if (code >= (1u << len)) return std::unexpected(malformed("Huffman code overflow"));
      const std::uint8_t s = h.symbols[k];
      if (len >= 14) {
        h.max_code[len - 14] = static_cast<std::int32_t>(code);
        continue;
      }
      const unsigned spread = 13 - len;
      const std::uint32_t base = code << spread;
      for (std::uint32_t p = base; p < base + (1u << spread); ++p) {
        h.codes[p] = static_cast<std::uint16_t>(len * 256 + s);
        if (s == 0 || s == 16) {
          h.diffs[p] = static_cast<std::int32_t>(len) + 256 * (s == 16 ? 32768 : 0);
        } else if (len + s <= 13) {
          const std::uint32_t v = (p >> (spread - s)) & ((1u << s) - 1);
          h.diffs[p] = static_cast<std::int32_t>(len + s) + 256 * extend(v, s);
        }
      }
    }
    code <<= 1;
  }
  return h;
}

void Bits::feed(std::uint8_t byte) {
  bit_buf_ |= static_cast<std::uint64_t>(byte) << (56 - bit_count_);
  bit_count_ += 8;
}

void Bits::refill() {
  if (!ended_ && pos_ <= data_.size() && data_.size() - pos_ >= 8) {
    std::uint64_t word = 0;
    bool has_ff = false;
    for (int i = 0; i < 8; ++i) {
      const std::uint8_t b = data_[static_cast<std::size_t>(pos_) + i];
      has_ff |= b == 0xFF;
      word = word << 8 | b;
    }
    if (!has_ff) {
      const unsigned n = (64 - bit_count_) / 8;
      if (n > 0) {
        const std::uint64_t top = n == 8 ? word : word >> (64 - 8 * n);
        bit_buf_ |= top << (64 - bit_count_ - 8 * n);
        bit_count_ += 8 * n;
        pos_ += n;
      }
      return;
    }
  }
  while (bit_count_ <= 56) {
    if (ended_) {
      feed(0);
      ++zeros_fed_;
    } else if (pos_ >= data_.size()) {
      ended_ = true;
      feed(0);
      ++zeros_fed_;
    } else if (const std::uint8_t b = data_[static_cast<std::size_t>(pos_)]; b != 0xFF) {
      ++pos_;
      feed(b);
    } else if (pos_ + 1 < data_.size() && data_[static_cast<std::size_t>(pos_) + 1] == 0) {
      pos_ += 2;
      feed(0xFF);
    } else {
      // A marker: leave it in place for the restart scan.
      ended_ = true;
      feed(0);
      ++zeros_fed_;
    }
  }
}

std::uint32_t Bits::take(unsigned n) {
  if (bit_count_ < n) refill();
  const std::uint32_t v = static_cast<std::uint32_t>(bit_buf_ >> (64 - n));
  consume(n);
  return v;
}

std::expected<std::int32_t, RawError> Bits::diff(const Huffman& t) {
  if (bit_count_ < 32) refill();
  std::uint32_t p = static_cast<std::uint32_t>(bit_buf_ >> 51);
  if (const std::int32_t e = t.diffs[p]; e != 0) {
    consume(static_cast<unsigned>(e & 0xFF));
    return e >> 8;
  }
  if (bit_count_ < 32) {
    refill();
    p = static_cast<std::uint32_t>(bit_buf_ >> 51);
  }
  unsigned s = 0;
  if (const std::uint16_t c = t.codes[p]; c != 0) {
    consume(c >> 8);
    s = c & 0xFF;
  } else {
    std::optional<std::size_t> index;
    for (unsigned len = 14; len <= 16 && !index; ++len) {
      const auto code = static_cast<std::int32_t>(bit_buf_ >> (64 - len));
      if (code <= t.max_code[len - 14]) {
        const std::int64_t i = static_cast<std::int64_t>(t.first_symbol[len - 14]) + code - t.min_code[len - 14];
        if (i < 0 || static_cast<std::size_t>(i) >= t.symbols.size()) {
          return std::unexpected(malformed("bad Huffman code"));
        }
        index = static_cast<std::size_t>(i);
        consume(len);
      }
    }
    if (!index) return std::unexpected(malformed("bad Huffman code"));
    s = t.symbols[*index];
  }
  if (s == 0) return 0;
  if (s == 16) return 32768;
  if (s > 16) return std::unexpected(malformed("bad difference category"));
  return extend(take(s), s);
}

std::expected<void, RawError> Bits::restart() {
  std::uint64_t p = pos_;
  while (p < data_.size() && data_[static_cast<std::size_t>(p)] != 0xFF) ++p;
  if (p >= data_.size()) return std::unexpected(malformed("missing restart marker"));
  while (p < data_.size() && data_[static_cast<std::size_t>(p)] == 0xFF) ++p;
  if (p >= data_.size()) return std::unexpected(malformed("expected a restart marker"));
  const std::uint8_t code = data_[static_cast<std::size_t>(p)];
  if (code < 0xD0 || code > 0xD7) return std::unexpected(malformed("expected a restart marker"));
  pos_ = p + 1;
  bit_buf_ = 0;
  bit_count_ = 0;
  zeros_fed_ = 0;
  ended_ = false;
  return {};
}

std::expected<Frame, RawError> parse(std::span<const std::uint8_t> d) {
  if (d.size() < 2 || d[0] != 0xFF || d[1] != 0xD8) {
    return std::unexpected(malformed("lossless JPEG: missing SOI"));
  }
  std::array<std::optional<Huffman>, 4> tables;
  std::vector<std::uint8_t> ids;
  std::optional<Frame> frame;
  std::uint32_t restart_interval = 0;
  unsigned defined = 0;
  std::size_t pos = 2;
  for (;;) {
    if (pos >= d.size() || d[pos] != 0xFF) return std::unexpected(malformed("lossless JPEG: expected a marker"));
    while (pos < d.size() && d[pos] == 0xFF) ++pos;
    if (pos >= d.size()) return std::unexpected(malformed("truncated lossless JPEG"));
    const std::uint8_t code = d[pos++];
    if (code == 0xD9) return std::unexpected(malformed("lossless JPEG: no scan"));
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (d.size() - pos < 2) return std::unexpected(malformed("truncated lossless JPEG"));
    const std::size_t len = be16(d, pos);
    if (len < 2) return std::unexpected(malformed("lossless JPEG: bad segment length"));
    if (d.size() - pos < len) return std::unexpected(malformed("truncated lossless JPEG segment"));
    const auto seg = d.subspan(pos + 2, len - 2);
    pos += len;
    switch (code) {
      case 0xC3: {
        if (seg.size() < 6) return std::unexpected(malformed("short SOF3"));
        const unsigned p = seg[0], y = be16(seg, 1), x = be16(seg, 3), nf = seg[5];
        if (p < 2 || p > 16 || x == 0 || y == 0 || nf < 1 || nf > 4 || seg.size() < 6 + 3 * nf) {
          return std::unexpected(RawError::malformed(
              fmt::format("unsupported SOF3 ({}-bit, {}x{}, {} components)", p, x, y, nf)));
        }
        ids.clear();
        for (unsigned i = 0; i < nf; ++i) {
          if (seg[6 + 3 * i + 1] != 0x11) {
            return std::unexpected(RawError::unsupported("lossless JPEG with subsampled components"));
          }
          ids.push_back(seg[6 + 3 * i]);
        }
        frame.emplace();
        frame->width = x;
        frame->height = y;
        frame->components = nf;
        frame->precision = static_cast<std::uint8_t>(p);
        break;
      }
      case 0xC4: {
        std::size_t at = 0;
        while (at < seg.size()) {
          if (seg.size() - at < 17) return std::unexpected(malformed("short DHT"));
          const std::uint8_t id = seg[at] & 0x0F;
          const auto counts = seg.subspan(at + 1).first<16>();
          std::size_t total = 0;
          for (std::uint8_t c : counts) total += c;
          if (seg.size() - at - 17 < total) return std::unexpected(malformed("short DHT"));
          const auto symbols = seg.subspan(at + 17, total);
          at += 17 + total;
          if (id >= 4) continue;
          if (++defined > 64) return std::unexpected(malformed("lossless JPEG defines too many Huffman tables"));
          auto table = Huffman::build(counts, symbols);
          if (!table) return std::unexpected(table.error());
          tables[id] = std::move(*table);
        }
        break;
      }
      case 0xDD:
        if (seg.size() < 2) return std::unexpected(malformed("truncated lossless JPEG"));
        restart_interval = be16(seg, 0);
        break;
      case 0xDA: {
        if (!frame) return std::unexpected(malformed("lossless JPEG: SOS before SOF3"));
        if (seg.empty()) return std::unexpected(malformed("short SOS"));
        const unsigned ns = seg[0];
        if (ns != frame->components || seg.size() < 2 * ns + 4) {
          return std::unexpected(RawError::unsupported("lossless JPEG with non-interleaved scans"));
        }
        for (unsigned i = 0; i < ns; ++i) {
          if (seg[1 + 2 * i] != ids[i]) {
            return std::unexpected(RawError::unsupported("lossless JPEG scan component order"));
          }
          const unsigned sel = seg[2 + 2 * i] >> 4;
          if (sel >= 4 || !tables[sel]) return std::unexpected(malformed("missing Huffman table"));
          frame->tables.push_back(*tables[sel]);
        }
        const unsigned ss = seg[1 + 2 * ns];
        if (ss < 1 || ss > 7) {
          return std::unexpected(RawError::malformed(fmt::format("lossless JPEG predictor {}", ss)));
        }
        const unsigned al = seg[3 + 2 * ns] & 0x0F;
        if (al >= frame->precision) return std::unexpected(malformed("lossless JPEG point transform"));
        frame->predictor = static_cast<std::uint8_t>(ss);
        frame->point_transform = static_cast<std::uint8_t>(al);
        frame->restart_interval = restart_interval;
        frame->scan = d.subspan(pos);
        return std::move(*frame);
      }
      case 0xC0: case 0xC1: case 0xC2:
        return std::unexpected(RawError::unsupported("lossy (DCT) JPEG compressed raw data"));
      case 0xC5: case 0xC6: case 0xC7: case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
        return std::unexpected(RawError::unsupported("hierarchical or arithmetic-coded JPEG"));
      default:
        break;
    }
  }
}

std::expected<Decoded, RawError> decode(std::span<const std::uint8_t> stream, std::uint64_t max_samples) {
  auto parsed = parse(stream);
  if (!parsed) return std::unexpected(parsed.error());
  const Frame& f = *parsed;
  const std::uint64_t w = f.width, h = f.height, nc = f.components;
  // Both sides are below 2^16 and nc at most 4: the product fits.
  const std::uint64_t total = w * h * nc;
  if (total > max_samples) {
    return std::unexpected(RawError::exceeds_limits(fmt::format("lossless JPEG frame {}x{}x{}", w, h, nc)));
  }
  if (static_cast<std::uint64_t>(f.scan.size()) * 8 < total / 2) {
    return std::unexpected(malformed("lossless JPEG data is truncated"));
  }
  std::uint64_t rows_per_interval = 0;
  if (f.restart_interval != 0) {
    if (f.restart_interval % w != 0) {
      return std::unexpected(RawError::unsupported("lossless JPEG restart interval that is not whole rows"));
    }
    rows_per_interval = f.restart_interval / w;
  }
  Decoded out;
  out.width = f.width;
  out.height = f.height;
  out.components = f.components;
  out.samples.assign(static_cast<std::size_t>(total), 0);
  const std::uint16_t initial = static_cast<std::uint16_t>(1u << (f.precision - f.point_transform - 1));
  const std::size_t stride = static_cast<std::size_t>(w * nc);
  Bits bits(f.scan);
  std::uint64_t since_restart = 0;
  for (std::size_t y = 0; y < h; ++y) {
    if (rows_per_interval != 0 && since_restart == rows_per_interval) {
      if (auto r = bits.restart(); !r) return std::unexpected(r.error());
      since_restart = 0;
    }
    const bool first_of_interval = since_restart == 0;
    std::uint16_t* row = out.samples.data() + y * stride;
    const std::uint16_t* above = y > 0 ? row - stride : nullptr;
    for (std::size_t x = 0; x < w; ++x) {
      for (std::size_t c = 0; c < nc; ++c) {
        const std::size_t i = x * nc + c;
        std::uint32_t pred;
        if (x == 0) {
          pred = first_of_interval ? initial : above[i];
        } else if (first_of_interval || f.predictor == 1) {
          pred = row[i - nc];
        } else {
          const std::int32_t ra = row[i - nc], rb = above[i], rc = above[i - nc];
          switch (f.predictor) {
            case 2: pred = static_cast<std::uint32_t>(rb); break;
            case 3: pred = static_cast<std::uint32_t>(rc); break;
            case 4: pred = static_cast<std::uint32_t>(ra + rb - rc); break;
            case 5: pred = static_cast<std::uint32_t>(ra + ((rb - rc) >> 1)); break;
            case 6: pred = static_cast<std::uint32_t>(rb + ((ra - rc) >> 1)); break;
            default: pred = static_cast<std::uint32_t>(ra + rb) >> 1; break;
          }
        }
        auto d = bits.diff(f.tables[c]);
        if (!d) return std::unexpected(d.error());
        row[i] = static_cast<std::uint16_t>(pred + static_cast<std::uint32_t>(*d));
      }
    }
    ++since_restart;
    if (bits.zeros_fed() > 64) return std::unexpected(malformed("lossless JPEG data is truncated"));
  }
  if (f.point_transform > 0) {
    for (std::uint16_t& s : out.samples) s = static_cast<std::uint16_t>(s << f.point_transform);
  }
  return out;
}

}  // namespace marblewick_raw::ljpeg
