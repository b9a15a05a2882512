#include "libs/text/fonts/collection.hpp"

#include "libs/base/files/read_whole.hpp"
#include "libs/text/tables/bytes.hpp"
#include "libs/text/tables/sfnt.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace marblewick_text::fonts {

namespace {

constexpr std::uint64_t kMaxFileBytes = 268'435'456;

struct Family {
  std::string name;
  std::vector<CollectionFace> faces;  // append-only
};

std::string fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The English record of a name ID, else the first; empty when none.
std::string face_name(const BeBytes& data, const std::vector<sfnt::NameRecord>& records,
                      std::uint16_t id) {
  const sfnt::NameRecord* first = nullptr;
  for (const auto& r : records) {
    if (r.name_id != id) continue;
    if (sfnt::is_english(r)) {
      if (auto text = sfnt::decode_name(data, r); !text.empty()) return text;
    }
    if (!first) first = &r;
  }
  return first ? sfnt::decode_name(data, *first) : std::string();
}

float width_percent(std::uint16_t width_class) {
  static constexpr float kWidths[] = {50.0f, 62.5f, 75.0f, 87.5f, 100.0f,
                                      112.5f, 125.0f, 150.0f, 200.0f};
  if (width_class < 1 || width_class > 9) return 100.0f;
  return kWidths[width_class - 1];
}

float fixed(std::uint32_t v) { return static_cast<float>(static_cast<std::int32_t>(v)) / 65536.0f; }

struct ParsedFace {
  std::string family;
  CollectionFace face;
};

std::optional<ParsedFace> parse_face(const BeBytes& data, std::uint32_t index) {
  const auto offset = sfnt::face_offset(data, index);
  if (!offset) return std::nullopt;
  const auto tables = sfnt::table_directory(data, *offset);
  if (!tables) return std::nullopt;
  ParsedFace p;
  p.face.index = index;
  if (const auto name = sfnt::find_table(*tables, tag("name"))) {
    const auto records = sfnt::name_records(data, *name);
    p.family = face_name(data, records, 16);
    if (p.family.empty()) p.family = face_name(data, records, 1);
  }
  if (const auto os2 = sfnt::find_table(*tables, tag("OS/2")); os2 && os2->length >= 64) {
    p.face.weight = data.u16(std::uint64_t{os2->offset} + 4).value_or(400);
    p.face.width = width_percent(data.u16(std::uint64_t{os2->offset} + 6).value_or(5));
    const auto selection = data.u16(std::uint64_t{os2->offset} + 62).value_or(0);
    p.face.italic = (selection & 0x0201) != 0;
  } else if (const auto head = sfnt::find_table(*tables, tag("head")); head && head->length >= 54) {
    const auto mac_style = data.u16(std::uint64_t{head->offset} + 44).value_or(0);
    p.face.weight = (mac_style & 1) ? 700.0f : 400.0f;
    p.face.italic = (mac_style & 2) != 0;
  }
  if (p.face.weight < 1.0f) p.face.weight = 400.0f;
  if (const auto fvar = sfnt::find_table(*tables, tag("fvar")); fvar && fvar->length >= 16) {
    const std::uint64_t base = fvar->offset;
    const std::uint16_t array = data.u16(base + 4).value_or(0);
    const std::uint16_t count = data.u16(base + 8).value_or(0);
    const std::uint16_t size = data.u16(base + 10).value_or(0);
    for (std::uint32_t i = 0; i < count && size >= 20; ++i) {
      const std::uint64_t at = base + array + std::uint64_t{i} * size;
      if (at + 20 > std::uint64_t{fvar->offset} + fvar->length || !data.holds(at, 20)) break;
      const std::uint32_t t = *data.u32(at);
      std::string tag_text;
      for (int s = 24; s >= 0; s -= 8) tag_text.push_back(static_cast<char>((t >> s) & 0xFF));
      p.face.axes.push_back(
          {tag_text, fixed(*data.u32(at + 4)), fixed(*data.u32(at + 8)), fixed(*data.u32(at + 12))});
    }
  }
  return p;
}

}  // namespace

struct FontCollection::Impl {
  std::vector<Family> families;
  std::unordered_map<std::string, FamilyId> by_name;  // folded name
  std::array<std::vector<FamilyId>, 13> generics;

  std::vector<FamilyId> add(std::span<const std::uint8_t> bytes, const FontSource& source,
                            std::optional<std::string_view> forced) {
    const BeBytes data(bytes);
    std::vector<FamilyId> out;
    const bool collection = sfnt::file_kind(data) == sfnt::FileKind::Collection;
    const std::uint32_t count = collection ? sfnt::collection_face_count(data)
                                           : (sfnt::file_kind(data) == sfnt::FileKind::Other ? 0 : 1);
    for (std::uint32_t i = 0; i < count; ++i) {
      auto parsed = parse_face(data, i);
      if (!parsed) continue;
      std::string name = forced ? std::string(*forced) : std::move(parsed->family);
      if (name.empty()) continue;
      parsed->face.source = source;
      const std::string key = fold(name);
      auto it = by_name.find(key);
      if (it == by_name.end()) {
        it = by_name.emplace(key, static_cast<FamilyId>(families.size())).first;
        families.push_back({std::move(name), {}});
      }
      families[it->second].faces.push_back(std::move(parsed->face));
      out.push_back(it->second);
    }
    return out;
  }
};

FontCollection::FontCollection() : impl_(std::make_unique<Impl>()) {}
FontCollection::~FontCollection() = default;
FontCollection::FontCollection(const FontCollection& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
FontCollection& FontCollection::operator=(const FontCollection& o) {
  impl_ = std::make_unique<Impl>(*o.impl_);
  return *this;
}
FontCollection::FontCollection(FontCollection&&) noexcept = default;
FontCollection& FontCollection::operator=(FontCollection&&) noexcept = default;

std::vector<FamilyId> FontCollection::register_blob(const FontBlob& blob,
                                                    std::optional<std::string_view> forced) {
  return impl_->add(blob.bytes(), blob, forced);
}

std::vector<FamilyId> FontCollection::register_file(const std::filesystem::path& path) {
  // The faces are listed now; their bytes are read again, lazily, through
  // the database's font data cache when a face is opened.
  const auto bytes = marblewick_base::files::read_regular_file(path, kMaxFileBytes);
  if (!bytes) return {};
  return impl_->add(*bytes, path, std::nullopt);
}

std::optional<FamilyId> FontCollection::find_family(std::string_view name) const {
  const auto it = impl_->by_name.find(fold(name));
  if (it == impl_->by_name.end()) return std::nullopt;
  return it->second;
}

const std::string& FontCollection::family_name(FamilyId id) const {
  return impl_->families.at(id).name;
}

std::vector<FamilyId> FontCollection::family_ids() const {
  std::vector<FamilyId> ids(impl_->families.size());
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<FamilyId>(i);
  return ids;
}

std::span<const CollectionFace> FontCollection::faces(FamilyId id) const {
  return impl_->families.at(id).faces;
}

std::span<const FamilyId> FontCollection::generic(Generic g) const {
  return impl_->generics[static_cast<std::size_t>(g)];
}

void FontCollection::set_generic(Generic g, std::vector<FamilyId> families) {
  impl_->generics[static_cast<std::size_t>(g)] = std::move(families);
}

std::optional<std::uint32_t> FontCollection::match(FamilyId id, float weight, bool italic,
                                                   float width) const {
  const auto faces = this->faces(id);
  if (faces.empty()) return std::nullopt;
  // CSS font matching: nearest width (narrower first at or below normal),
  // then the wanted slant if any face has it, then weight.
  std::vector<std::uint32_t> pool(faces.size());
  for (std::uint32_t i = 0; i < pool.size(); ++i) pool[i] = i;
  const auto width_cost = [&](float w) {
    if (w == width) return 0.0f;
    const bool prefer_narrow = width <= 100.0f;
    const bool narrower = w < width;
    return std::fabs(w - width) + (narrower == prefer_narrow ? 0.0f : 1000.0f);
  };
  float best_width = INFINITY;
  for (const auto i : pool) best_width = std::min(best_width, width_cost(faces[i].width));
  std::erase_if(pool, [&](std::uint32_t i) { return width_cost(faces[i].width) != best_width; });
  if (std::any_of(pool.begin(), pool.end(), [&](std::uint32_t i) { return faces[i].italic == italic; })) {
    std::erase_if(pool, [&](std::uint32_t i) { return faces[i].italic != italic; });
  }
  const auto weight_cost = [&](float w) {
    if (w == weight) return 0.0f;
    if (weight >= 400.0f && weight <= 500.0f) {
      if (w > weight && w <= 500.0f) return w - weight;
      if (w < weight) return 1000.0f + (weight - w);
      return 2000.0f + (w - weight);
    }
    if (weight < 400.0f) return w < weight ? weight - w : 1000.0f + (w - weight);
    return w > weight ? w - weight : 1000.0f + (weight - w);
  };
  return *std::min_element(pool.begin(), pool.end(), [&](std::uint32_t a, std::uint32_t b) {
    return weight_cost(faces[a].weight) < weight_cost(faces[b].weight);
  });
}

}  // namespace marblewick_text::fonts
