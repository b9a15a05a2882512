#include "libs/psd/ase.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>


namespace marblewick_psd::ase {

using error::Limit;
using error::PsdError;

namespace {

using Model = std::array<std::uint8_t, 4>;
constexpr Model kRgb{'R', 'G', 'B', ' '};
constexpr Model kCmyk{'C', 'M', 'Y', 'K'};
constexpr Model kLab{'L', 'A', 'B', ' '};
constexpr Model kGray{'G', 'r', 'a', 'y'};

template <std::size_t N>
PsdResult<std::array<float, N>> floats(io::Reader& r) {
  std::array<float, N> out{};
  for (auto& v : out) {
    auto f = f32_be(r);
    if (!f) return std::unexpected(f.error());
    v = *f;
  }
  return out;
}

void put_f32(io::Bytes& out, float v) { io::put_u32(out, std::bit_cast<std::uint32_t>(v)); }

}  // namespace

PsdResult<float> f32_be(io::Reader& r) {
  auto bits = r.u32();
  if (!bits) return std::unexpected(bits.error());
  const float v = std::bit_cast<float>(*bits);
  return std::isfinite(v) ? v : 0.0f;
}

PsdResult<std::string> read_name(io::Reader& r) {
  if (r.at_end()) return std::string();
  auto count = r.u16();
  if (!count) return std::unexpected(count.error());
  auto bytes = r.bytes_u64(std::uint64_t{*count} * 2);
  if (!bytes) return std::unexpected(bytes.error());
  return io::units_text_lossy(*bytes, MAX_NAME_UNITS);
}

PsdResult<AseSwatch> read_color(io::Reader& r) {
  AseSwatch s;
  auto name = read_name(r);
  if (!name) return std::unexpected(name.error());
  s.name = std::move(*name);
  auto model = r.array();
  if (!model) return std::unexpected(model.error());
  if (*model == kCmyk) {
    auto v = floats<4>(r);
    if (!v) return std::unexpected(v.error());
    s.color.value = AseColor::Cmyk{*v};
  } else if (*model == kGray) {
    auto v = floats<1>(r);
    if (!v) return std::unexpected(v.error());
    s.color.value = AseColor::Gray{(*v)[0]};
  } else if (*model == kLab) {
    auto v = floats<3>(r);
    if (!v) return std::unexpected(v.error());
    s.color.value = AseColor::Lab{*v};
  } else if (*model == kRgb) {
    auto v = floats<3>(r);
    if (!v) return std::unexpected(v.error());
    s.color.value = AseColor::Rgb{*v};
  } else {
    const auto raw = *r.bytes_u64(r.remaining() < 2 ? 0 : r.remaining() - 2);
    s.color.value = AseColor::Other{*model, {raw.begin(), raw.end()}};
  }
  if (r.remaining() >= 2) {
    const std::uint16_t type = *r.u16();
    s.kind = type == 0 ? AseColorType::Global : type == 1 ? AseColorType::Spot : AseColorType::Normal;
  }
  return s;
}

PsdResult<AseFile> parse(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto sig = r.array();
  if (!sig) return std::unexpected(sig.error());
  auto major = r.u16();
  if (!major) return std::unexpected(major.error());
  auto minor = r.u16();
  if (!minor) return std::unexpected(minor.error());
  if (*sig != Model{'A', 'S', 'E', 'F'})
    return std::unexpected(PsdError::invalid_signature(*sig, "ASEF"));
  if (*major != 1) return std::unexpected(PsdError::unsupported_version(*major));
  auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  if (auto ok = r.require_items(*count, MIN_BLOCK_BYTES); !ok) return std::unexpected(ok.error());

  AseFile file;
  std::optional<AseGroup> group;
  auto close = [&] {
    if (group) file.entries.emplace_back(std::move(*group));
    group.reset();
  };
  std::size_t colors = 0;
  std::size_t groups = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto type = r.u16();
    if (!type) return std::unexpected(type.error());
    auto len = r.u32();
    if (!len) return std::unexpected(len.error());
    auto data = r.sub(*len);
    if (!data) return std::unexpected(data.error());
    if (*type == BLOCK_COLOR) {
      if (++colors > MAX_SWATCHES) return std::unexpected(PsdError::limit(Limit::AseSwatchesRead));
      auto swatch = read_color(*data);
      if (!swatch) return std::unexpected(swatch.error());
      if (group) {
        group->swatches.push_back(std::move(*swatch));
      } else {
        file.entries.emplace_back(std::move(*swatch));
      }
    } else if (*type == BLOCK_GROUP_START) {
      if (++groups > MAX_GROUPS) return std::unexpected(PsdError::limit(Limit::AseGroupsRead));
      close();
      auto name = read_name(*data);
      if (!name) return std::unexpected(name.error());
      group = AseGroup{std::move(*name), {}};
    } else if (*type == BLOCK_GROUP_END) {
      close();
    }
  }
  close();
  return file;
}

void put_name(io::Bytes& out, std::string_view name) {
  const auto units = io::utf16_units(name);
  io::put_u16(out, static_cast<std::uint16_t>(units.size() + 1));
  for (const std::uint16_t u : units) io::put_u16(out, u);
  io::put_u16(out, 0);
}

PsdResult<void> put_block(io::Bytes& out, std::uint16_t type, std::span<const std::uint8_t> data) {
  if (data.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PsdError::limit(Limit::SwatchBlockTooLarge));
  io::put_u16(out, type);
  io::put_u32(out, static_cast<std::uint32_t>(data.size()));
  io::put_bytes(out, data);
  return {};
}

PsdResult<void> put_color(io::Bytes& out, const AseSwatch& s) {
  io::Bytes data;
  put_name(data, s.name);
  if (const auto* c = std::get_if<AseColor::Rgb>(&s.color.value)) {
    io::put_bytes(data, kRgb);
    for (const float v : c->v) put_f32(data, v);
  } else if (const auto* c = std::get_if<AseColor::Cmyk>(&s.color.value)) {
    io::put_bytes(data, kCmyk);
    for (const float v : c->v) put_f32(data, v);
  } else if (const auto* c = std::get_if<AseColor::Lab>(&s.color.value)) {
    io::put_bytes(data, kLab);
    for (const float v : c->v) put_f32(data, v);
  } else if (const auto* c = std::get_if<AseColor::Gray>(&s.color.value)) {
    io::put_bytes(data, kGray);
    put_f32(data, c->v);
  } else {
    const auto& o = std::get<AseColor::Other>(s.color.value);
    io::put_bytes(data, o.model);
    io::put_bytes(data, o.bytes);
  }
  io::put_u16(data, static_cast<std::uint16_t>(s.kind));
  return put_block(out, BLOCK_COLOR, data);
}

PsdResult<io::Bytes> write(const AseFile& file) {
  std::uint64_t swatches = 0;
  std::uint64_t groups = 0;
  std::uint64_t blocks = 0;
  for (const AseEntry& e : file.entries) {
    if (const auto* g = std::get_if<AseGroup>(&e)) {
      ++groups;
      swatches += g->swatches.size();
      blocks += g->swatches.size() + 2;
    } else {
      ++swatches;
      ++blocks;
    }
  }
  if (swatches > MAX_SWATCHES) return std::unexpected(PsdError::limit(Limit::AseSwatchesToWrite));
  if (groups > MAX_GROUPS) return std::unexpected(PsdError::limit(Limit::AseGroupsToWrite));
  if (blocks > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PsdError::limit(Limit::TooManyBlocks));
  io::Bytes out;
  io::put_key(out, "ASEF");
  io::put_u16(out, 1);
  io::put_u16(out, 0);
  io::put_u32(out, static_cast<std::uint32_t>(blocks));
  for (const AseEntry& e : file.entries) {
    if (const auto* g = std::get_if<AseGroup>(&e)) {
      io::Bytes name;
      put_name(name, g->name);
      if (auto ok = put_block(out, BLOCK_GROUP_START, name); !ok) return std::unexpected(ok.error());
      for (const AseSwatch& s : g->swatches)
        if (auto ok = put_color(out, s); !ok) return std::unexpected(ok.error());
      if (auto ok = put_block(out, BLOCK_GROUP_END, {}); !ok) return std::unexpected(ok.error());
    } else if (auto ok = put_color(out, std::get<AseSwatch>(e)); !ok) {
      return std::unexpected(ok.error());
    }
  }
  return out;
}

}  // namespace marblewick_psd::ase
