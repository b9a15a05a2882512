#include "libs/psd/metadata.hpp"

#include <algorithm>
#include <utility>

#include "libs/base/num_cast.hpp"
#include "libs/psd/descriptor.hpp"

namespace marblewick_psd::metadata {

namespace {

using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;
using descriptor::VersionedDescriptor;
using error::PsdError;

// Signature, key, flag, padding and data length.
constexpr std::uint64_t kItemHeadBytes = 16;
constexpr std::array<std::uint8_t, 4> kCust{'c', 'u', 's', 't'};
constexpr std::string_view kLayerXmp = "layerXMP";

PsdResult<MetadataItem> read_item(io::Reader& r) {
  MetadataItem item;
  const auto signature = r.array();
  if (!signature) return std::unexpected(signature.error());
  const auto key = r.array();
  if (!key) return std::unexpected(key.error());
  const auto flag = r.u8();
  if (!flag) return std::unexpected(flag.error());
  const auto padding = r.bytes_u64(3);
  if (!padding) return std::unexpected(padding.error());
  const auto length = r.u32();
  if (!length) return std::unexpected(length.error());
  const auto data = r.bytes_u64(*length);
  if (!data) return std::unexpected(data.error());
  item.signature = *signature;
  item.key = *key;
  item.copy_on_sheet_duplication = *flag != 0;
  std::copy(padding->begin(), padding->end(), item.padding.begin());
  item.data.assign(data->begin(), data->end());
  return item;
}

// A versioned descriptor as item data, padded to an even length.
std::vector<std::uint8_t> item_data(const VersionedDescriptor& d) {
  io::Bytes out = d.to_bytes();
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

}  // namespace

PsdResult<std::vector<MetadataItem>> parse_shmd(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  const auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  if (auto ok = r.require_items(*count, kItemHeadBytes); !ok) return std::unexpected(ok.error());
  auto items = descriptor::vec_for_count<MetadataItem>(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto item = read_item(r);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  if (!r.at_end()) return std::unexpected(PsdError::invalid("trailing bytes after metadata items"));
  return items;
}

io::Bytes write_shmd(std::span<const MetadataItem> items) {
  io::Bytes out;
  io::put_u32(out, marblewick_base::narrow<std::uint32_t>(items.size()));
  for (const MetadataItem& item : items) {
    io::put_bytes(out, item.signature);
    io::put_bytes(out, item.key);
    io::put_u8(out, item.copy_on_sheet_duplication ? 1 : 0);
    io::put_bytes(out, item.padding);
    io::put_u32(out, marblewick_base::narrow<std::uint32_t>(item.data.size()));
    io::put_bytes(out, item.data);
  }
  return out;
}

PsdResult<io::Bytes> put_layer_xmp(std::optional<std::span<const std::uint8_t>> existing,
                                   std::string_view xmp) {
  std::vector<MetadataItem> items;
  if (existing) {
    auto parsed = parse_shmd(*existing);
    if (!parsed) return std::unexpected(parsed.error());
    items = std::move(*parsed);
  }
  Value text = Value::Text{UnicodeString::new_nul(xmp)};

  const auto cust = std::find_if(items.begin(), items.end(),
                                 [](const MetadataItem& item) { return item.key == kCust; });
  if (cust != items.end()) {
    io::Reader r(cust->data);
    auto versioned = VersionedDescriptor::read(r);
    if (!versioned) return std::unexpected(versioned.error());
    auto& entries = versioned->descriptor.items;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const auto& e) { return e.first.matches(kLayerXmp); });
    if (entry != entries.end()) {
      entry->second = std::move(text);
    } else {
      entries.emplace_back(Id::make(kLayerXmp), std::move(text));
    }
    cust->data = item_data(*versioned);
  } else {
    const VersionedDescriptor versioned{
        descriptor::DESCRIPTOR_VERSION,
        Descriptor{UnicodeString{{0}}, Id::long_id("metadata"), {}}.with(kLayerXmp,
                                                                          std::move(text))};
    items.push_back(MetadataItem{{'8', 'B', 'I', 'M'}, kCust, false, {}, item_data(versioned)});
  }
  return write_shmd(items);
}

std::optional<TakenXmp> take_layer_xmp(std::span<const std::uint8_t> bytes) {
  auto items = parse_shmd(bytes);
  if (!items) return std::nullopt;
  for (auto item = items->begin(); item != items->end(); ++item) {
    if (item->key != kCust) continue;
    io::Reader r(item->data);
    auto versioned = VersionedDescriptor::read(r);
    if (!versioned) continue;
    auto& entries = versioned->descriptor.items;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const auto& e) { return e.first.matches(kLayerXmp); });
    if (entry == entries.end()) continue;
    const Value value = std::move(entry->second);
    entries.erase(entry);
    const auto* text = value.as<Value::Text>();
    if (text == nullptr) return std::nullopt;
    TakenXmp taken{text->text.to_string_lossy(), std::nullopt};
    if (!entries.empty()) {
      item->data = item_data(*versioned);
    } else {
      items->erase(item);
    }
    if (!items->empty()) taken.rest = write_shmd(*items);
    return taken;
  }
  return std::nullopt;
}

}  // namespace marblewick_psd::metadata
