#include "libs/psd/resources.hpp"

#include <algorithm>
#include <string_view>

namespace marblewick_psd::resources {

using error::Limit;
using error::PsdError;

namespace {

constexpr std::array<ImageResource::Key, 5> kSignatures = {{
    {'8', 'B', 'I', 'M'}, {'M', 'e', 'S', 'a'}, {'A', 'g', 'H', 'g'}, {'P', 'H', 'U', 'T'},
    {'D', 'C', 'S', 'R'},
}};

// The name this program writes as writer and reader of its files.
constexpr std::string_view kProgramName = "Zelvo Vurer";

// A body of at least `n` bytes, else the unexpected end at offset 0.
PsdResult<void> at_least(std::span<const std::uint8_t> data, std::uint64_t n) {
  if (data.size() >= n) return {};
  return std::unexpected(PsdError::unexpected_eof(0, n - data.size()));
}

}  // namespace

PsdResult<ResolutionInfo> ResolutionInfo::from_bytes(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  ResolutionInfo info;
  auto h_res = r.u32();
  if (!h_res) return std::unexpected(h_res.error());
  info.h_res = *h_res;
  for (std::uint16_t* field : {&info.h_res_unit, &info.width_unit}) {
    auto v = r.u16();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  auto v_res = r.u32();
  if (!v_res) return std::unexpected(v_res.error());
  info.v_res = *v_res;
  for (std::uint16_t* field : {&info.v_res_unit, &info.height_unit}) {
    auto v = r.u16();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  return info;
}

PsdResult<VersionInfo> VersionInfo::from_bytes(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  VersionInfo info;
  auto version = r.u32();
  if (!version) return std::unexpected(version.error());
  info.version = *version;
  auto merged = r.u8();
  if (!merged) return std::unexpected(merged.error());
  info.has_real_merged_data = *merged != 0;
  auto writer = io::read_unicode_units(r);
  if (!writer) return std::unexpected(writer.error());
  info.writer_name = std::move(*writer);
  auto reader = io::read_unicode_units(r);
  if (!reader) return std::unexpected(reader.error());
  info.reader_name = std::move(*reader);
  auto file_version = r.u32();
  if (!file_version) return std::unexpected(file_version.error());
  info.file_version = *file_version;
  return info;
}

std::vector<std::uint8_t> VersionInfo::to_bytes() const {
  io::Bytes out;
  io::put_u32(out, version);
  io::put_u8(out, has_real_merged_data ? 1 : 0);
  for (const auto* name : {&writer_name, &reader_name}) {
    io::put_u32(out, static_cast<std::uint32_t>(name->size()));
    for (const std::uint16_t unit : *name) io::put_u16(out, unit);
  }
  io::put_u32(out, file_version);
  return out;
}

PsdResult<ImageResource> ImageResource::read(io::Reader& r) {
  ImageResource res;
  auto sig = r.array();
  if (!sig) return std::unexpected(sig.error());
  if (std::find(kSignatures.begin(), kSignatures.end(), *sig) == kSignatures.end())
    return std::unexpected(PsdError::invalid_signature(*sig, "8BIM resource"));
  res.signature = *sig;
  auto id = r.u16();
  if (!id) return std::unexpected(id.error());
  res.id = *id;
  auto name = io::read_pascal(r, 2);
  if (!name) return std::unexpected(name.error());
  res.name = std::move(*name);
  auto len = r.u32();
  if (!len) return std::unexpected(len.error());
  auto data = r.bytes_u64(*len);
  if (!data) return std::unexpected(data.error());
  res.data.assign(data->begin(), data->end());
  if (*len % 2 == 1) {
    if (auto pad = r.skip(1); !pad) return std::unexpected(pad.error());
  }
  return res;
}

PsdResult<void> ImageResource::write(io::Bytes& out) const {
  if (data.size() > 0xFFFF'FFFFu)
    return std::unexpected(PsdError::limit(Limit::SectionTooLarge));
  io::put_bytes(out, signature);
  io::put_u16(out, id);
  io::write_pascal(out, std::span<const std::uint8_t>(name), 2);
  io::put_u32(out, static_cast<std::uint32_t>(data.size()));
  io::put_bytes(out, data);
  if (data.size() % 2 == 1) io::put_u8(out, 0);
  return {};
}

PsdResult<std::optional<ResourceData>> ImageResource::parsed() const {
  using Value = std::optional<ResourceData>;
  const std::span<const std::uint8_t> body = data;
  switch (id) {
    case ResolutionInfo::ID: {
      auto info = ResolutionInfo::from_bytes(body);
      if (!info) return std::unexpected(info.error());
      return Value(*info);
    }
    case 1024: {
      if (auto ok = at_least(body, 2); !ok) return std::unexpected(ok.error());
      return Value(LayerState{*io::Reader(body).u16()});
    }
    case 1026: {
      if (body.size() % 2 == 1)
        return std::unexpected(PsdError::invalid("layer group info has odd length"));
      LayerGroupIds ids;
      ids.ids.reserve(body.size() / 2);
      io::Reader r(body);
      while (!r.at_end()) ids.ids.push_back(*r.u16());
      return Value(std::move(ids));
    }
    case 1033:
    case 1036: return Value(Thumbnail{body});
    case 1037:
    case 1049: {
      if (auto ok = at_least(body, 4); !ok) return std::unexpected(ok.error());
      const std::uint32_t v = *io::Reader(body).u32();
      return id == 1037 ? Value(GlobalAngle{v}) : Value(GlobalAltitude{v});
    }
    case 1039: return Value(IccProfile{body});
    case VersionInfo::ID: {
      auto info = VersionInfo::from_bytes(body);
      if (!info) return std::unexpected(info.error());
      return Value(std::move(*info));
    }
    case 1058: return Value(Exif{body});
    case 1060: return Value(Xmp{body});
    default: return Value();
  }
}

PsdResult<std::vector<ImageResource>> read_section(io::Reader& r) {
  io::Reader probe = r;
  auto len = probe.u32();
  if (!len) return std::unexpected(len.error());
  auto section = probe.sub(*len);
  if (!section) return std::unexpected(section.error());
  std::vector<ImageResource> out;
  while (!section->at_end()) {
    auto res = ImageResource::read(*section);
    if (!res) return std::unexpected(res.error());
    out.push_back(std::move(*res));
  }
  r = probe;
  return out;
}

ImageResource version_info_resource(bool has_real_merged_data) {
  VersionInfo info;
  info.has_real_merged_data = has_real_merged_data;
  info.writer_name = io::utf16_units(kProgramName);
  info.reader_name = info.writer_name;
  ImageResource res;
  res.id = VersionInfo::ID;
  res.data = info.to_bytes();
  return res;
}

}  // namespace marblewick_psd::resources
