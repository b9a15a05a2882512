#include "libs/raw/cr3.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "libs/raw/bytes.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::cr3 {

namespace {

constexpr int kMaxDepth = 12;

struct Box {
  std::string_view type;
  std::uint64_t payload = 0;  // absolute start of the payload
  std::uint64_t end = 0;      // absolute end of the box
};

// Iterates the sibling boxes of [begin, end) of the file.
class Boxes {
 public:
  Boxes(const ByteView& f, std::uint64_t begin, std::uint64_t end) : f_(f), pos_(begin), end_(end) {}
  std::optional<Box> next(std::uint32_t& budget) {
    if (budget == 0 || end_ - pos_ < 8) return std::nullopt;
    --budget;
    std::uint64_t size = *f_.u32(pos_, false);
    std::uint64_t header = 8;
    if (size == 1) {
      const auto large = f_.u64(pos_ + 8, false);
      if (!large || end_ - pos_ < 16) return std::nullopt;
      size = *large;
      header = 16;
    } else if (size == 0) {
      size = end_ - pos_;
    }
    if (size < header || size > end_ - pos_) return std::nullopt;
    const auto type = f_.range(pos_ + 4, 4);
    Box box{std::string_view(reinterpret_cast<const char*>(type->data()), 4), pos_ + header, pos_ + size};
    pos_ += size;
    return box;
  }

 private:
  const ByteView& f_;
  std::uint64_t pos_, end_;
};

struct Reader {
  ByteView f;
  std::uint32_t budget = kBoxBudget;
  Found found;

  std::uint32_t u32(std::uint64_t at) const { return f.u32(at, false).value_or(0); }

  void add_preview(std::uint64_t start, std::uint64_t length) {
    const auto bytes = f.range(start, length);
    if (!bytes) return;
    if (auto size = preview::dct_jpeg_size(*bytes)) found.previews.push_back({*bytes, size->first, size->second});
  }

  bool jpeg_description(const Box& stsd) {
    if (stsd.end - stsd.payload < 8 || u32(stsd.payload) != 0 || u32(stsd.payload + 4) != 1) return false;
    Boxes entries(f, stsd.payload + 8, stsd.end);
    while (auto e = entries.next(budget)) {
      if (e->type != "CRAW" || e->end - e->payload < 82) continue;
      Boxes children(f, e->payload + 82, e->end);
      while (auto c = children.next(budget)) {
        if (c->type == "JPEG") return true;
      }
    }
    return false;
  }

  struct Tables {
    bool jpeg = false;
    std::optional<Box> stsc, stsz, chunk;
    bool chunk64 = false;
  };

  void track_boxes(std::uint64_t begin, std::uint64_t end, int depth, Tables& t) {
    if (depth > kMaxDepth) return;
    Boxes boxes(f, begin, end);
    while (auto b = boxes.next(budget)) {
      if (b->type == "mdia" || b->type == "minf" || b->type == "stbl") track_boxes(b->payload, b->end, depth + 1, t);
      else if (b->type == "stsd") t.jpeg = jpeg_description(*b);
      else if (b->type == "stsc") t.stsc = b;
      else if (b->type == "stsz") t.stsz = b;
      else if (b->type == "stco") { t.chunk = b; t.chunk64 = false; }
      else if (b->type == "co64") { t.chunk = b; t.chunk64 = true; }
    }
  }

  void track(const Box& trak) {
    Tables t;
    track_boxes(trak.payload, trak.end, 0, t);
    if (!t.jpeg || !t.stsc || !t.stsz || !t.chunk) return;
    const Box& sc = *t.stsc;
    if (sc.end - sc.payload != 20 || u32(sc.payload) != 0 || u32(sc.payload + 4) != 1 || u32(sc.payload + 8) != 1 ||
        u32(sc.payload + 12) != 1 || u32(sc.payload + 16) != 1) {
      return;
    }
    const Box& sz = *t.stsz;
    if (sz.end - sz.payload < 12 || u32(sz.payload) != 0 || u32(sz.payload + 8) != 1) return;
    std::uint64_t size = u32(sz.payload + 4);
    if (size == 0) {
      if (sz.end - sz.payload < 16) return;
      size = u32(sz.payload + 12);
    }
    const Box& co = *t.chunk;
    if (co.end - co.payload < (t.chunk64 ? 16u : 12u) || u32(co.payload) != 0 || u32(co.payload + 4) != 1) return;
    const std::uint64_t offset = t.chunk64 ? f.u64(co.payload + 8, false).value_or(0) : u32(co.payload + 8);
    if (offset > UINT64_MAX - size) return;
    bool inside = false;
    for (const auto& [start, end] : found.media) inside |= offset >= start && offset + size <= end;
    if (inside) add_preview(offset, size);
  }

  void cmt1(const Box& b) {
    const auto payload = f.range(b.payload, b.end - b.payload);
    if (!payload || payload->size() < 8) return;
    static constexpr std::uint8_t kForms[6][4] = {{0x49, 0x49, 0x2A, 0x00}, {0x49, 0x49, 0x55, 0x00},
                                                  {0x49, 0x49, 0x52, 0x4F}, {0x49, 0x49, 0x52, 0x53},
                                                  {0x4D, 0x4D, 0x00, 0x2A}, {0x4D, 0x4D, 0x4F, 0x52}};
    bool ok = false;
    for (const auto& form : kForms) ok |= std::memcmp(form, payload->data(), 4) == 0;
    if (!ok) return;
    const tiff::Tiff t = *tiff::Tiff::from_header(*payload);
    const auto ifd = t.ifd_at(t.first_ifd);
    if (!ifd) return;
    const tiff::IfdEntry* e = ifd->find(274);
    if (!e) return;
    if (auto v = t.uint(*e, 0); v && *v >= 1 && *v <= 8) found.orientation = static_cast<std::uint16_t>(*v);
  }

  void walk(std::uint64_t begin, std::uint64_t end, int depth) {
    if (depth > kMaxDepth) return;
    static constexpr std::array<std::uint8_t, 16> kUuidA = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                                            0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
    static constexpr std::array<std::uint8_t, 16> kUuidB = {0xea, 0xf4, 0x2b, 0x5e, 0x1c, 0x98, 0x4b, 0x88,
                                                            0xb9, 0xfb, 0xb7, 0xdc, 0x40, 0x6e, 0x4d, 0x16};
    Boxes boxes(f, begin, end);
    while (auto b = boxes.next(budget)) {
      const std::uint64_t len = b->end - b->payload;
      if (b->type == "moov") {
        walk(b->payload, b->end, depth + 1);
      } else if (b->type == "uuid" && len >= 16) {
        const auto id = f.range(b->payload, 16);
        if (std::equal(kUuidA.begin(), kUuidA.end(), id->begin())) walk(b->payload + 16, b->end, depth + 1);
        else if (std::equal(kUuidB.begin(), kUuidB.end(), id->begin()) && len >= 24) walk(b->payload + 24, b->end, depth + 1);
      } else if (b->type == "PRVW" && found.previews.size() < kMaxFound) {
        if (len >= 16) {
          const std::uint64_t n = u32(b->payload + 12);
          if (len - 16 >= n) add_preview(b->payload + 16, n);
        }
      } else if (b->type == "trak" && found.previews.size() < kMaxFound) {
        track(*b);
      } else if (b->type == "CMT1" && len >= 8) {
        cmt1(*b);
      }
    }
  }
};

}  // namespace

Found read(std::span<const std::uint8_t> file) {
  Reader r;
  r.f = ByteView(file);
  if (file.size() < 12 || std::memcmp(file.data() + 4, "ftypcrx ", 8) != 0) return {};
  Boxes top(r.f, 0, file.size());
  while (auto b = top.next(r.budget)) {
    if (b->type == "mdat" && r.found.media.size() < kMaxFound) r.found.media.push_back({b->payload, b->end});
  }
  r.walk(0, file.size(), 0);
  return r.found;
}

}  // namespace marblewick_raw::cr3
