#include "libs/psd/aco.hpp"

#include <algorithm>

#include "libs/psd/descriptor.hpp"

namespace marblewick_psd::aco {

using error::Limit;
using error::PsdError;

namespace {

constexpr std::uint64_t kRecord = 10;       // code and four words
constexpr std::uint64_t kNamedRecord = 14;  // and the name's unit count

AcoColor color_of(std::uint16_t code, const std::array<std::uint16_t, 4>& w) {
  switch (code) {
    case 0: return {AcoColor::Rgb{w[0], w[1], w[2]}};
    case 1: return {AcoColor::Hsb{w[0], w[1], w[2]}};
    case 2:
      return {AcoColor::Cmyk{static_cast<std::uint16_t>(65535 - w[0]),
                             static_cast<std::uint16_t>(65535 - w[1]),
                             static_cast<std::uint16_t>(65535 - w[2]),
                             static_cast<std::uint16_t>(65535 - w[3])}};
    case 7: return {AcoColor::Lab{w[0], w[1], w[2]}};
    case 8: return {AcoColor::Gray{w[0]}};
    default: return {AcoColor::Other{code, w}};
  }
}

std::pair<std::uint16_t, std::array<std::uint16_t, 4>> words_of(const AcoColor& c) {
  struct Visit {
    std::pair<std::uint16_t, std::array<std::uint16_t, 4>> operator()(const AcoColor::Rgb& v) const {
      return {0, {v.red, v.green, v.blue, 0}};
    }
    std::pair<std::uint16_t, std::array<std::uint16_t, 4>> operator()(const AcoColor::Hsb& v) const {
      return {1, {v.hue, v.saturation, v.brightness, 0}};
    }
    std::pair<std::uint16_t, std::array<std::uint16_t, 4>> operator()(const AcoColor::Cmyk& v) const {
      return {2,
              {static_cast<std::uint16_t>(65535 - v.cyan), static_cast<std::uint16_t>(65535 - v.magenta),
               static_cast<std::uint16_t>(65535 - v.yellow), static_cast<std::uint16_t>(65535 - v.black)}};
    }
    std::pair<std::uint16_t, std::array<std::uint16_t, 4>> operator()(const AcoColor::Lab& v) const {
      return {7, {v.l, v.a, v.b, 0}};
    }
    std::pair<std::uint16_t, std::array<std::uint16_t, 4>> operator()(const AcoColor::Gray& v) const {
      return {8, {v.gray, 0, 0, 0}};
    }
    std::pair<std::uint16_t, std::array<std::uint16_t, 4>> operator()(const AcoColor::Other& v) const {
      return {v.code, v.words};
    }
  };
  return std::visit(Visit{}, c.value);
}

void write_section(io::Bytes& out, std::span<const AcoSwatch> swatches, bool named) {
  io::put_u16(out, named ? 2 : 1);
  io::put_u16(out, static_cast<std::uint16_t>(swatches.size()));
  for (const AcoSwatch& s : swatches) {
    const auto [code, words] = words_of(s.color);
    io::put_u16(out, code);
    for (const std::uint16_t w : words) io::put_u16(out, w);
    if (!named) continue;
    const auto units = io::utf16_units(s.name);
    io::put_u32(out, static_cast<std::uint32_t>(units.size() + 1));
    for (const std::uint16_t u : units) io::put_u16(out, u);
    io::put_u16(out, 0);
  }
}

// The end of a version 2 section starting at `r` (after its version
// word), or nothing when it is incomplete.
std::optional<std::uint64_t> skip_named(io::Reader& r) {
  auto count = r.u16();
  if (!count) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    if (!r.skip(kRecord)) return std::nullopt;
    auto units = r.u32();
    if (!units || !r.skip(std::uint64_t{*units} * 2)) return std::nullopt;
  }
  return r.pos();
}

}  // namespace

PsdResult<std::vector<AcoSwatch>> read_section(io::Reader& r, bool named) {
  auto count = r.u16();
  if (!count) return std::unexpected(count.error());
  if (auto ok = r.require_items(*count, named ? kNamedRecord : kRecord); !ok)
    return std::unexpected(ok.error());
  auto out = descriptor::vec_for_count<AcoSwatch>(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto code = r.u16();
    if (!code) return std::unexpected(code.error());
    std::array<std::uint16_t, 4> words{};
    for (auto& w : words) {
      auto v = r.u16();
      if (!v) return std::unexpected(v.error());
      w = *v;
    }
    AcoSwatch s{{}, color_of(*code, words)};
    if (named) {
      auto units = r.u32();
      if (!units) return std::unexpected(units.error());
      auto bytes = r.bytes_u64(std::uint64_t{*units} * 2);
      if (!bytes) return std::unexpected(bytes.error());
      s.name = io::units_text_lossy(*bytes, MAX_NAME_UNITS);
    }
    out.push_back(std::move(s));
  }
  return out;
}

PsdResult<std::pair<std::vector<AcoSwatch>, bool>> parse(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto version = r.u16();
  if (!version) return std::unexpected(version.error());
  if (*version == 2) {
    auto named = read_section(r, true);
    if (!named) return std::unexpected(named.error());
    return std::pair{std::move(*named), true};
  }
  if (*version != 1) return std::unexpected(PsdError::unsupported_version(*version));
  auto plain = read_section(r, false);
  if (!plain) return std::unexpected(plain.error());
  if (r.remaining() > 3) {
    io::Reader peek = r;
    if (*peek.u16() == 2) {
      auto named = read_section(peek, true);
      if (!named) return std::unexpected(named.error());
      return std::pair{std::move(*named), true};
    }
  }
  return std::pair{std::move(*plain), false};
}

std::optional<std::uint64_t> sections_len(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto version = r.u16();
  if (!version) return std::nullopt;
  if (*version == 2) return skip_named(r);
  if (*version != 1 || bytes.size() < 4) return std::nullopt;
  const std::uint16_t count = *r.u16();
  if (!r.skip(std::uint64_t{count} * kRecord)) return std::nullopt;
  if (r.remaining() < 4) return r.pos();
  io::Reader peek = r;
  if (*peek.u16() != 2) return r.pos();
  return skip_named(peek);
}

PsdResult<io::Bytes> write(std::span<const AcoSwatch> swatches) {
  if (swatches.size() > MAX_SWATCHES) return std::unexpected(PsdError::limit(Limit::AcoSwatchCount));
  io::Bytes out;
  write_section(out, swatches, false);
  write_section(out, swatches, true);
  return out;
}

}  // namespace marblewick_psd::aco
