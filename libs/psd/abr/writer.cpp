// The version 6 brush file writer: the sections the reader walks, with
// tips, patterns, brush settings and the folder tree.

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "libs/psd/abr.hpp"

namespace marblewick_psd::abr {

using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;
using error::Limit;
using error::PsdError;

namespace {

Descriptor entry(std::string_view class_id) { return Descriptor{{}, Id::make(class_id), {}}; }

// The "phry" hierarchy: folder starts, brushes and folder ends in brush
// order, each brush in the first 32 names of its path.
std::vector<Value> hierarchy(std::span<const std::vector<std::string>> folders) {
  std::vector<Value> list;
  std::vector<std::string> open;
  std::uint64_t serial = 0;
  for (const auto& path : folders) {
    const std::size_t depth = std::min(path.size(), MAX_FOLDER_DEPTH);
    std::size_t common = 0;
    while (common < open.size() && common < depth && open[common] == path[common]) ++common;
    while (open.size() > common) {
      open.pop_back();
      list.emplace_back(Value::Object{entry("groupEnd")});
    }
    for (std::size_t i = common; i < depth; ++i) {
      open.push_back(path[i]);
      ++serial;
      list.emplace_back(Value::Object{
          entry("Grup")
              .with("Nm  ", Value::Text{UnicodeString::new_nul(path[i])})
              .with("zuid", Value::Text{UnicodeString::new_nul(folder_id(open, serial))})});
    }
    list.emplace_back(Value::Object{entry("preset")});
  }
  for (std::size_t i = 0; i < open.size(); ++i) list.emplace_back(Value::Object{entry("groupEnd")});
  return list;
}

PsdResult<void> put_tip(io::Bytes& data, std::uint16_t subversion, const AbrSample& tip,
                        std::uint8_t method) {
  io::Bytes record;
  const std::size_t id_len = std::min<std::size_t>(tip.id.size(), 255);
  io::put_u8(record, static_cast<std::uint8_t>(id_len));
  io::put_bytes(record, std::span(reinterpret_cast<const std::uint8_t*>(tip.id.data()), id_len));
  record.resize(record.size() + (subversion == 1 ? 10 : 264), 0);
  if (tip.width < 1 || tip.width > MAX_EDGE || tip.height < 1 || tip.height > MAX_EDGE ||
      (tip.depth != 8 && tip.depth != 16))
    return std::unexpected(PsdError::limit(Limit::BrushSampleSizeOrDepth));
  for (std::int32_t v : {0, 0, static_cast<std::int32_t>(tip.height),
                         static_cast<std::int32_t>(tip.width)})
    io::put_i32(record, v);
  io::put_u16(record, tip.depth);
  io::put_u8(record, method);
  auto encoded = compression::encode_planes(compression::Compression::from_code(method), tip.data,
                                            {1, tip.width, tip.height, tip.depth, false});
  if (!encoded) return std::unexpected(encoded.error());
  io::put_bytes(record, *encoded);
  if (record.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PsdError::limit(Limit::StructureTooLarge));
  io::put_u32(data, static_cast<std::uint32_t>(record.size()));
  io::put_bytes(data, record);
  data.resize(data.size() + io::padding_for(record.size(), 4), 0);
  return {};
}

}  // namespace

std::string folder_id(std::span<const std::string> open_path, std::uint64_t serial) {
  std::uint64_t a = 0xcbf29ce484222324ull;
  std::uint64_t b = 0xcbf29ce484222327ull;
  auto feed = [&](std::uint8_t byte) {
    a = (a ^ byte) * 0x100000001b3ull;
    b = (b ^ byte) * 0x100000001b3ull;
  };
  for (const auto& name : open_path) {
    for (const char c : name) feed(static_cast<std::uint8_t>(c));
    feed(0);
  }
  for (int i = 0; i < 8; ++i) feed(static_cast<std::uint8_t>(serial >> (8 * i)));
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", a >> 32, (a >> 16) & 0xFFFF,
                     a & 0xFFFF, b >> 48, b & 0xFFFFFFFFFFFFull);
}

PsdResult<void> section(io::Bytes& out, std::string_view key, std::span<const std::uint8_t> data) {
  const std::uint64_t padded = data.size() + io::padding_for(data.size(), 4);
  if (padded > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PsdError::limit(Limit::StructureTooLarge));
  io::put_key(out, "8BIM");
  io::put_key(out, key);
  io::put_u32(out, static_cast<std::uint32_t>(padded));
  io::put_bytes(out, data);
  out.resize(out.size() + io::padding_for(data.size(), 4), 0);
  return {};
}

PsdResult<io::Bytes> write_v6_folders(std::uint16_t subversion, std::span<const AbrSample> tips,
                                      std::span<const patterns::PsdPattern> patterns,
                                      std::span<const Descriptor> descriptors,
                                      std::span<const std::vector<std::string>> folders,
                                      std::uint8_t compression) {
  if (!folders.empty() && folders.size() != descriptors.size())
    return std::unexpected(PsdError::invalid(
        fmt::format("{} folder paths for {} brush presets", folders.size(), descriptors.size())));
  if (subversion != 1 && subversion != 2)
    return std::unexpected(
        PsdError::unsupported(fmt::format("brush file subversion {}", subversion)));
  io::Bytes out;
  io::put_u16(out, 6);
  io::put_u16(out, subversion);

  io::Bytes samp;
  for (const AbrSample& tip : tips)
    if (auto ok = put_tip(samp, subversion, tip, compression); !ok)
      return std::unexpected(ok.error());
  if (auto ok = section(out, "samp", samp); !ok) return std::unexpected(ok.error());

  if (!patterns.empty()) {
    auto block = patterns::write_pattern_block(patterns);
    if (!block) return std::unexpected(block.error());
    if (auto ok = section(out, "patt", *block); !ok) return std::unexpected(ok.error());
  }

  Value::List brushes;
  brushes.values.reserve(descriptors.size());
  for (const Descriptor& d : descriptors) brushes.values.emplace_back(Value::Object{d});
  const descriptor::VersionedDescriptor desc{
      descriptor::DESCRIPTOR_VERSION, entry("null").with("Brsh", std::move(brushes))};
  if (auto ok = section(out, "desc", desc.to_bytes()); !ok) return std::unexpected(ok.error());

  if (std::ranges::any_of(folders, [](const auto& p) { return !p.empty(); })) {
    const descriptor::VersionedDescriptor phry{
        descriptor::DESCRIPTOR_VERSION,
        entry("null").with("hierarchy", Value::List{hierarchy(folders)})};
    if (auto ok = section(out, "phry", phry.to_bytes()); !ok) return std::unexpected(ok.error());
  }
  return out;
}

}  // namespace marblewick_psd::abr
