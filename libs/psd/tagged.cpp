#include "libs/psd/tagged.hpp"

#include <algorithm>
#include <cstring>

#include "libs/base/utf16.hpp"

namespace marblewick_psd::tagged {
namespace {

constexpr Key key_of(const char (&text)[5]) noexcept {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

// In BlendMode order.
constexpr std::array<Key, 28> BLEND_KEYS = {
    key_of("pass"), key_of("norm"), key_of("diss"), key_of("dark"), key_of("mul "),
    key_of("idiv"), key_of("lbrn"), key_of("dkCl"), key_of("lite"), key_of("scrn"),
    key_of("div "), key_of("lddg"), key_of("lgCl"), key_of("over"), key_of("sLit"),
    key_of("hLit"), key_of("vLit"), key_of("lLit"), key_of("pLit"), key_of("hMix"),
    key_of("diff"), key_of("smud"), key_of("fsub"), key_of("fdiv"), key_of("hue "),
    key_of("sat "), key_of("colr"), key_of("lum "),
};

constexpr std::array<Key, 21> LONG_LENGTH_KEYS = {
    key_of("Alph"), key_of("FEid"), key_of("FELS"), key_of("FMsk"), key_of("FXid"),
    key_of("LMsk"), key_of("Layr"), key_of("Lr16"), key_of("Lr32"), key_of("Mt16"),
    key_of("Mt32"), key_of("Mtrn"), key_of("PxSD"), key_of("artd"), key_of("cinf"),
    key_of("extd"), key_of("extn"), key_of("lnk2"), key_of("lnk3"), key_of("lnkE"),
    key_of("pths"),
};

constexpr Key SIG_8BIM = key_of("8BIM");

// Where the padding after a body ends: `rest` is what follows the body.
// Up to three bytes before the next signature are padding; without one in
// reach, the standard padding when it is all zero, else none.
io::Bytes padding_after(std::span<const std::uint8_t> rest, std::uint64_t body_len,
                        std::uint64_t align) {
  const std::size_t r = rest.size();
  if (r < 4) return {rest.begin(), rest.end()};
  for (std::size_t skip = 0; skip <= 3 && skip + 4 <= r; ++skip) {
    if (is_sig(rest.subspan(skip))) return {rest.begin(), rest.begin() + skip};
  }
  const auto s = static_cast<std::size_t>(io::padding_for(body_len, align));
  if (!std::all_of(rest.begin(), rest.begin() + s, [](std::uint8_t b) { return b == 0; })) return {};
  return {rest.begin(), rest.begin() + s};
}

// A reader over the body that has at least `n` bytes, else UnexpectedEof
// at offset 0 with the bytes missing.
PsdResult<void> body_at_least(std::span<const std::uint8_t> body, std::uint64_t n) {
  if (body.size() >= n) return {};
  return std::unexpected(PsdError::unexpected_eof(0, n - body.size()));
}

PsdResult<std::optional<BlockValue>> flag(std::span<const std::uint8_t> body, auto make) {
  if (auto ok = body_at_least(body, 1); !ok) return std::unexpected(ok.error());
  return std::optional<BlockValue>(make(body[0]));
}

}  // namespace

BlendKey BlendKey::from_bytes(Key bytes) noexcept {
  const auto it = std::find(BLEND_KEYS.begin(), BLEND_KEYS.end(), bytes);
  if (it == BLEND_KEYS.end()) return {BlendMode::Unknown, bytes};
  return known(static_cast<BlendMode>(it - BLEND_KEYS.begin()));
}

Key BlendKey::bytes() const noexcept {
  return mode == BlendMode::Unknown ? unknown : BLEND_KEYS[static_cast<std::size_t>(mode)];
}

bool uses_long_length(bool psb, Key key) noexcept {
  return psb && std::find(LONG_LENGTH_KEYS.begin(), LONG_LENGTH_KEYS.end(), key) !=
                    LONG_LENGTH_KEYS.end();
}

bool is_sig(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.size() < 4) return false;
  const Key head = {bytes[0], bytes[1], bytes[2], bytes[3]};
  return head == key_of("8BIM") || head == key_of("8B64") || head == key_of("MIB8") ||
         head == key_of("46B8");
}

PsdResult<Blocks> read_blocks(io::Reader& r, bool psb) {
  return read_blocks_with(r, psb, 2, [](const TaggedBlock&, std::size_t) { return BlockStep::Keep; });
}

PsdResult<Blocks> read_blocks_with(
    io::Reader& r, bool psb, std::uint64_t align,
    marblewick_base::FunctionRef<BlockStep(const TaggedBlock&, std::size_t)> step) {
  Blocks out;
  while (true) {
    if (r.remaining() < 12 || !is_sig(r.rest())) {
      const auto rest = r.rest();
      out.trailing.assign(rest.begin(), rest.end());
      (void)r.skip(rest.size());
      return out;
    }
    TaggedBlock block;
    block.signature = *r.array();
    block.key = *r.array();
    const auto length = r.len_field(uses_long_length(psb, block.key));
    if (!length) return std::unexpected(length.error());
    if (*length > r.remaining()) {
      return std::unexpected(PsdError::unexpected_eof(r.pos(), *length - r.remaining()));
    }
    const auto body = *r.bytes_u64(*length);
    block.data.assign(body.begin(), body.end());
    io::Bytes padding = padding_after(r.rest(), *length, align);
    (void)r.skip(padding.size());
    const bool standard = padding.size() == io::padding_for(*length, align) &&
                          std::all_of(padding.begin(), padding.end(),
                                      [](std::uint8_t b) { return b == 0; });
    if (!standard) block.padding = std::move(padding);
    if (step(block, out.blocks.size()) == BlockStep::Keep) out.blocks.push_back(std::move(block));
  }
}

PsdResult<void> TaggedBlock::write_parts(io::Bytes& out, Key signature, Key key,
                                         std::span<const std::uint8_t> data,
                                         const std::optional<io::Bytes>& padding, bool psb,
                                         std::uint64_t align) {
  const bool long_length = uses_long_length(psb, key);
  const std::uint64_t n = data.size();
  if (!long_length && n > 0xFFFF'FFFFu) {
    return std::unexpected(PsdError::limit(error::Limit::SectionTooLarge));
  }
  io::put_bytes(out, signature);
  io::put_bytes(out, key);
  io::put_len_field(out, long_length, n);
  io::put_bytes(out, data);
  if (padding) {
    io::put_bytes(out, *padding);
  } else {
    out.insert(out.end(), io::padding_for(n, align), 0);
  }
  return {};
}

PsdResult<void> write_blocks(io::Bytes& out, std::span<const TaggedBlock> blocks, bool psb) {
  for (const TaggedBlock& b : blocks) {
    auto ok = TaggedBlock::write_parts(out, b.signature, b.key, b.data, b.padding, psb, 4);
    if (!ok) return ok;
  }
  return {};
}

PsdResult<SectionDivider> parse_section(std::span<const std::uint8_t> body) {
  if (auto ok = body_at_least(body, 4); !ok) return std::unexpected(ok.error());
  io::Reader r(body);
  SectionDivider section;
  section.type = *r.u32();
  if (body.size() >= 12) {
    const Key sig = *r.array();
    if (sig != SIG_8BIM) return std::unexpected(PsdError::invalid_signature(sig, "8BIM"));
    section.blend = BlendKey::from_bytes(*r.array());
  }
  if (body.size() >= 16) section.sub_type = *r.u32();
  return section;
}

PsdResult<std::optional<BlockValue>> TaggedBlock::parsed() const {
  using Value = std::optional<BlockValue>;
  const std::span<const std::uint8_t> body = data;
  const auto is = [this](const char (&text)[5]) { return key == key_of(text); };
  const auto u32_body = [&body]() -> PsdResult<std::uint32_t> {
    if (auto ok = body_at_least(body, 4); !ok) return std::unexpected(ok.error());
    return *io::Reader(body).u32();
  };

  if (is("luni")) {
    io::Reader r(body);
    auto units = io::read_unicode_units(r);
    if (!units) return std::unexpected(units.error());
    while (!units->empty() && units->back() == 0) units->pop_back();
    return Value(UnicodeName{marblewick_base::utf16_to_utf8_lossy(*units)});
  }
  if (is("lsct") || is("lsdk")) {
    auto section = parse_section(body);
    if (!section) return std::unexpected(section.error());
    return Value(*section);
  }
  if (is("lyid")) {
    auto v = u32_body();
    if (!v) return std::unexpected(v.error());
    return Value(LayerId{*v});
  }
  if (is("lspf")) {
    auto v = u32_body();
    if (!v) return std::unexpected(v.error());
    return Value(ProtectionFlags{*v});
  }
  if (is("lnsr")) {
    if (auto ok = body_at_least(body, 4); !ok) return std::unexpected(ok.error());
    return Value(NameSource{{body[0], body[1], body[2], body[3]}});
  }
  if (is("lclr")) {
    if (auto ok = body_at_least(body, 2); !ok) return std::unexpected(ok.error());
    return Value(SheetColor{*io::Reader(body).u16()});
  }
  if (is("clbl")) return flag(body, [](std::uint8_t b) { return BlendClipped{b != 0}; });
  if (is("infx")) return flag(body, [](std::uint8_t b) { return BlendInterior{b != 0}; });
  if (is("knko")) return flag(body, [](std::uint8_t b) { return Knockout{b}; });
  if (is("tsly")) return flag(body, [](std::uint8_t b) { return TransparencyShapes{b != 0}; });
  if (is("lmgm")) {
    return flag(body, [](std::uint8_t b) { return LayerMaskHidesEffects{b != 0}; });
  }
  if (is("vmgm")) {
    return flag(body, [](std::uint8_t b) { return VectorMaskHidesEffects{b != 0}; });
  }
  if (is("iOpa")) return flag(body, [](std::uint8_t b) { return FillOpacity{b}; });
  if (is("shmd")) return Value(MetadataSetting{data});
  return Value();
}

TaggedBlock TaggedBlock::unicode_name(std::string_view text) {
  const std::vector<std::uint16_t> units = io::utf16_units(text);
  TaggedBlock block{SIG_8BIM, key_of("luni"), {}, std::nullopt};
  io::put_u32(block.data, static_cast<std::uint32_t>(units.size()));
  for (const std::uint16_t unit : units) io::put_u16(block.data, unit);
  block.data.insert(block.data.end(), io::padding_for(block.data.size(), 4), 0);
  return block;
}

TaggedBlock TaggedBlock::section_divider(std::uint32_t type, std::optional<BlendKey> blend,
                                         std::optional<std::uint32_t> sub_type) {
  TaggedBlock block{SIG_8BIM, key_of("lsct"), {}, std::nullopt};
  io::put_u32(block.data, type);
  if (blend) {
    io::put_bytes(block.data, SIG_8BIM);
    io::put_bytes(block.data, blend->bytes());
    if (sub_type) io::put_u32(block.data, *sub_type);
  }
  return block;
}

TaggedBlock TaggedBlock::sheet_color(std::uint16_t index) {
  TaggedBlock block{SIG_8BIM, key_of("lclr"), {}, std::nullopt};
  io::put_u16(block.data, index);
  block.data.insert(block.data.end(), 6, 0);
  return block;
}

}  // namespace marblewick_psd::tagged
