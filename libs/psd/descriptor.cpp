#include "libs/psd/descriptor.hpp"

#include <limits>
#include <span>

#include <fmt/format.h>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/utf16.hpp"
#include "libs/base/utf8.hpp"

namespace marblewick_psd::descriptor {

UnicodeString UnicodeString::new_nul(std::string_view text) {
  UnicodeString s;
  s.units = marblewick_base::utf16_units_within(text, std::numeric_limits<std::size_t>::max());
  s.units.push_back(0);
  return s;
}

PsdResult<UnicodeString> UnicodeString::read(io::Reader& r) {
  auto units = io::read_unicode_units(r);
  if (!units) return std::unexpected(units.error());
  return UnicodeString{std::move(*units)};
}

void UnicodeString::write(io::Bytes& out) const {
  // Strings the program builds are far below 2^32 units; a larger one is a
  // caller's breach.
  io::put_u32(out, marblewick_base::narrow<std::uint32_t>(units.size()));
  for (const std::uint16_t u : units) io::put_u16(out, u);
}

std::string UnicodeString::to_string_lossy() const {
  std::span<const std::uint16_t> text(units);
  while (!text.empty() && text.back() == 0) text = text.first(text.size() - 1);
  return marblewick_base::utf16_to_utf8_lossy(text);
}

}  // namespace marblewick_psd::descriptor

namespace marblewick_psd::descriptor {

namespace {

using error::Limit;

constexpr Code kReference{'o', 'b', 'j', ' '};
constexpr Code kObject{'O', 'b', 'j', 'c'};
constexpr Code kGlobalObject{'G', 'l', 'b', 'O'};
constexpr Code kList{'V', 'l', 'L', 's'};
constexpr Code kDouble{'d', 'o', 'u', 'b'};
constexpr Code kUnitFloat{'U', 'n', 't', 'F'};
constexpr Code kUnitFloats{'U', 'n', 'F', 'l'};
constexpr Code kText{'T', 'E', 'X', 'T'};
constexpr Code kEnum{'e', 'n', 'u', 'm'};
constexpr Code kInteger{'l', 'o', 'n', 'g'};
constexpr Code kLargeInteger{'c', 'o', 'm', 'p'};
constexpr Code kBool{'b', 'o', 'o', 'l'};
constexpr Code kClass{'t', 'y', 'p', 'e'};
constexpr Code kGlobalClass{'G', 'l', 'b', 'C'};
constexpr Code kAlias{'a', 'l', 'i', 's'};
constexpr Code kPath{'P', 't', 'h', ' '};
constexpr Code kRawData{'t', 'd', 't', 'a'};
constexpr Code kObjectArray{'O', 'b', 'A', 'r'};

// Type codes in Kind order.
constexpr std::array<Code, 18> kTypeCodes{
    kReference, kObject,  kGlobalObject, kList,  kDouble,      kUnitFloat,
    kUnitFloats, kText,   kEnum,         kInteger, kLargeInteger, kBool,
    kClass,     kGlobalClass, kAlias,    kPath,  kRawData,     kObjectArray,
};

// Reference item codes in the order of ReferenceItem's alternatives.
constexpr std::array<Code, 7> kItemCodes{{
    {'p', 'r', 'o', 'p'},
    {'C', 'l', 's', 's'},
    {'E', 'n', 'm', 'r'},
    {'r', 'e', 'l', 'e'},
    {'I', 'd', 'n', 't'},
    {'i', 'n', 'd', 'x'},
    {'n', 'a', 'm', 'e'},
}};

// The smallest element of each counted list, for checking a count against
// the bytes left before anything is reserved.
constexpr std::uint64_t kMinItemBytes = 10;
constexpr std::uint64_t kMinReferenceItemBytes = 8;
constexpr std::uint64_t kMinListElementBytes = 4;
constexpr std::uint64_t kFloatBytes = 8;

PsdError nesting_too_deep() { return PsdError::limit(Limit::DescriptorNesting); }

std::string code_text(Code code) {
  return std::string(reinterpret_cast<const char*>(code.data()), code.size());
}

void put_code(io::Bytes& out, Code code) { io::put_bytes(out, code); }

void put_blob(io::Bytes& out, const std::vector<std::uint8_t>& bytes) {
  // The program's blobs are far below 4 GiB; a larger one is a caller's
  // breach.
  io::put_u32(out, marblewick_base::narrow<std::uint32_t>(bytes.size()));
  io::put_bytes(out, bytes);
}

PsdResult<std::vector<std::uint8_t>> read_blob(io::Reader& r) {
  const auto length = r.u32();
  if (!length) return std::unexpected(length.error());
  const auto bytes = r.bytes_u64(*length);
  if (!bytes) return std::unexpected(bytes.error());
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

PsdResult<ReferenceItem> read_reference_item(io::Reader& r) {
  const auto code = r.array();
  if (!code) return std::unexpected(code.error());
  const auto index = std::find(kItemCodes.begin(), kItemCodes.end(), *code) - kItemCodes.begin();
  if (index == static_cast<std::ptrdiff_t>(kItemCodes.size())) {
    return std::unexpected(PsdError::unsupported("reference item type " + quoted(*code)));
  }
  auto cls = Class::read(r);
  if (!cls) return std::unexpected(cls.error());
  using Item = ReferenceItem;
  switch (index) {
    case 0: {
      auto key = Id::read(r);
      if (!key) return std::unexpected(key.error());
      return Item{Item::Property{std::move(*cls), std::move(*key)}};
    }
    case 1:
      return Item{Item::Class{std::move(*cls)}};
    case 2: {
      auto type = Id::read(r);
      if (!type) return std::unexpected(type.error());
      auto value = Id::read(r);
      if (!value) return std::unexpected(value.error());
      return Item{Item::Enumerated{std::move(*cls), std::move(*type), std::move(*value)}};
    }
    case 3: {
      const auto offset = r.i32();
      if (!offset) return std::unexpected(offset.error());
      return Item{Item::Offset{std::move(*cls), *offset}};
    }
    case 4:
    case 5: {
      const auto number = r.u32();
      if (!number) return std::unexpected(number.error());
      if (index == 4) return Item{Item::Identifier{std::move(*cls), *number}};
      return Item{Item::Index{std::move(*cls), *number}};
    }
    default: {
      auto name = UnicodeString::read(r);
      if (!name) return std::unexpected(name.error());
      return Item{Item::Name{std::move(*cls), std::move(*name)}};
    }
  }
}

void write_reference_item(const ReferenceItem& item, io::Bytes& out) {
  put_code(out, kItemCodes[item.item.index()]);
  std::visit(
      [&](const auto& it) {
        using T = std::decay_t<decltype(it)>;
        it.cls.write(out);
        if constexpr (std::is_same_v<T, ReferenceItem::Property>) {
          it.key.write(out);
        } else if constexpr (std::is_same_v<T, ReferenceItem::Enumerated>) {
          it.type.write(out);
          it.value.write(out);
        } else if constexpr (std::is_same_v<T, ReferenceItem::Offset>) {
          io::put_i32(out, it.offset);
        } else if constexpr (std::is_same_v<T, ReferenceItem::Identifier>) {
          io::put_u32(out, it.id);
        } else if constexpr (std::is_same_v<T, ReferenceItem::Index>) {
          io::put_u32(out, it.index);
        } else if constexpr (std::is_same_v<T, ReferenceItem::Name>) {
          it.name.write(out);
        }
      },
      item.item);
}

// A u32 count of elements of at least `min_size` bytes each, checked
// against the bytes left after it.
PsdResult<std::uint32_t> read_count(io::Reader& r, std::uint64_t min_size) {
  const auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  if (auto ok = r.require_items(*count, min_size); !ok) return std::unexpected(ok.error());
  return *count;
}

template <class T>
PsdResult<Value> boxed_descriptor(io::Reader& r, std::uint32_t depth) {
  auto d = read_descriptor(r, depth);
  if (!d) return std::unexpected(d.error());
  return Value(T{std::move(*d)});
}

}  // namespace

std::string quoted(Code code) {
  const std::string text = marblewick_base::to_valid_utf8(std::span<const std::uint8_t>(code));
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = marblewick_base::next_code_point_lossy(text, pos);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          out.append(text, start, pos - start);
        }
    }
  }
  out += '"';
  return out;
}

Id Id::make(std::string_view text) {
  if (text.size() == 4 && text != "warp" && text != "list" && text != "time") {
    return Id(Form::Code, std::string(text));
  }
  return long_id(text);
}

Id Id::code(Code bytes) { return Id(Form::Code, code_text(bytes)); }

Id Id::long_id(std::string_view bytes) {
  if (bytes.empty()) MW_PANIC("an empty descriptor id cannot be written: its zero length marks a code");
  return Id(Form::Long, std::string(bytes));
}

PsdResult<Id> Id::read(io::Reader& r) {
  const auto length = r.u32();
  if (!length) return std::unexpected(length.error());
  if (*length == 0) {
    const auto code = r.array();
    if (!code) return std::unexpected(code.error());
    return Id::code(*code);
  }
  const auto bytes = r.bytes_u64(*length);
  if (!bytes) return std::unexpected(bytes.error());
  return Id(Form::Long, std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void Id::write(io::Bytes& out) const {
  if (form_ == Form::Code) {
    io::put_u32(out, 0);
  } else {
    io::put_u32(out, marblewick_base::narrow<std::uint32_t>(bytes_.size()));
  }
  io::put_bytes(out, std::span(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()));
}

PsdResult<Class> Class::read(io::Reader& r) {
  auto name = UnicodeString::read(r);
  if (!name) return std::unexpected(name.error());
  auto id = Id::read(r);
  if (!id) return std::unexpected(id.error());
  return Class{std::move(*name), std::move(*id)};
}

void Class::write(io::Bytes& out) const {
  name.write(out);
  id.write(out);
}

PsdResult<Descriptor> read_descriptor(io::Reader& r, std::uint32_t depth) {
  if (depth > MAX_DESCRIPTOR_DEPTH) return std::unexpected(nesting_too_deep());
  auto name = UnicodeString::read(r);
  if (!name) return std::unexpected(name.error());
  auto class_id = Id::read(r);
  if (!class_id) return std::unexpected(class_id.error());
  const auto count = read_count(r, kMinItemBytes);
  if (!count) return std::unexpected(count.error());
  Descriptor d{std::move(*name), std::move(*class_id), {}};
  d.items = vec_for_count<std::pair<Id, Value>>(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto key = Id::read(r);
    if (!key) return std::unexpected(key.error());
    // Checked after the key, so that an empty descriptor may sit at the
    // deepest level.
    if (depth + 1 > MAX_DESCRIPTOR_DEPTH) return std::unexpected(nesting_too_deep());
    const auto type = r.array();
    if (!type) return std::unexpected(type.error());
    auto value = read_typed_value(r, *type, depth + 1);
    if (!value) return std::unexpected(value.error());
    d.items.emplace_back(std::move(*key), std::move(*value));
  }
  return d;
}

PsdResult<Value> read_typed_value(io::Reader& r, Code type, std::uint32_t depth) {
  if (depth > MAX_DESCRIPTOR_DEPTH) return std::unexpected(nesting_too_deep());
  const auto kind = std::find(kTypeCodes.begin(), kTypeCodes.end(), type) - kTypeCodes.begin();
  if (kind == static_cast<std::ptrdiff_t>(kTypeCodes.size())) {
    return std::unexpected(PsdError::unsupported("descriptor OSType " + quoted(type)));
  }
  switch (static_cast<Value::Kind>(kind)) {
    case Value::Kind::Reference: {
      const auto count = read_count(r, kMinReferenceItemBytes);
      if (!count) return std::unexpected(count.error());
      auto items = vec_for_count<ReferenceItem>(*count);
      for (std::uint32_t i = 0; i < *count; ++i) {
        auto item = read_reference_item(r);
        if (!item) return std::unexpected(item.error());
        items.push_back(std::move(*item));
      }
      return Value(Value::Reference{std::move(items)});
    }
    case Value::Kind::Object:
      return boxed_descriptor<Value::Object>(r, depth + 1);
    case Value::Kind::GlobalObject:
      return boxed_descriptor<Value::GlobalObject>(r, depth + 1);
    case Value::Kind::List: {
      const auto count = read_count(r, kMinListElementBytes);
      if (!count) return std::unexpected(count.error());
      auto values = vec_for_count<Value>(*count);
      if (*count > 0 && depth >= MAX_DESCRIPTOR_DEPTH) return std::unexpected(nesting_too_deep());
      for (std::uint32_t i = 0; i < *count; ++i) {
        const auto element_type = r.array();
        if (!element_type) return std::unexpected(element_type.error());
        auto value = read_typed_value(r, *element_type, depth + 1);
        if (!value) return std::unexpected(value.error());
        values.push_back(std::move(*value));
      }
      return Value(Value::List{std::move(values)});
    }
    case Value::Kind::Double: {
      const auto v = r.f64();
      if (!v) return std::unexpected(v.error());
      return Value(Value::Double{*v});
    }
    case Value::Kind::UnitFloat: {
      const auto unit = r.array();
      if (!unit) return std::unexpected(unit.error());
      const auto v = r.f64();
      if (!v) return std::unexpected(v.error());
      return Value(Value::UnitFloat{*unit, *v});
    }
    case Value::Kind::UnitFloats: {
      const auto unit = r.array();
      if (!unit) return std::unexpected(unit.error());
      const auto count = read_count(r, kFloatBytes);
      if (!count) return std::unexpected(count.error());
      auto values = vec_for_count<double>(*count);
      for (std::uint32_t i = 0; i < *count; ++i) values.push_back(*r.f64());  // checked above
      return Value(Value::UnitFloats{*unit, std::move(values)});
    }
    case Value::Kind::Text: {
      auto text = UnicodeString::read(r);
      if (!text) return std::unexpected(text.error());
      return Value(Value::Text{std::move(*text)});
    }
    case Value::Kind::Enum: {
      auto type_id = Id::read(r);
      if (!type_id) return std::unexpected(type_id.error());
      auto value = Id::read(r);
      if (!value) return std::unexpected(value.error());
      return Value(Value::Enum{std::move(*type_id), std::move(*value)});
    }
    case Value::Kind::Integer: {
      const auto v = r.i32();
      if (!v) return std::unexpected(v.error());
      return Value(Value::Integer{*v});
    }
    case Value::Kind::LargeInteger: {
      const auto v = r.i64();
      if (!v) return std::unexpected(v.error());
      return Value(Value::LargeInteger{*v});
    }
    case Value::Kind::Bool: {
      const auto v = r.u8();
      if (!v) return std::unexpected(v.error());
      return Value(Value::Bool{*v != 0});
    }
    case Value::Kind::Class:
    case Value::Kind::GlobalClass: {
      auto cls = Class::read(r);
      if (!cls) return std::unexpected(cls.error());
      if (static_cast<Value::Kind>(kind) == Value::Kind::Class) {
        return Value(Value::Class{std::move(*cls)});
      }
      return Value(Value::GlobalClass{std::move(*cls)});
    }
    case Value::Kind::Alias:
    case Value::Kind::Path:
    case Value::Kind::RawData: {
      auto bytes = read_blob(r);
      if (!bytes) return std::unexpected(bytes.error());
      if (static_cast<Value::Kind>(kind) == Value::Kind::Alias) {
        return Value(Value::Alias{std::move(*bytes)});
      }
      if (static_cast<Value::Kind>(kind) == Value::Kind::Path) {
        return Value(Value::Path{std::move(*bytes)});
      }
      return Value(Value::RawData{std::move(*bytes)});
    }
    case Value::Kind::ObjectArray: {
      const auto count = r.u32();
      if (!count) return std::unexpected(count.error());
      auto d = read_descriptor(r, depth + 1);
      if (!d) return std::unexpected(d.error());
      return Value(Value::ObjectArray{*count, std::move(*d)});
    }
  }
  MW_PANIC("descriptor value kind out of range");
}

// Numbers inline, everything else one pointer: a "long" in a list costs no
// more than its index and eight bytes.
static_assert(sizeof(Value) <= 24);

Code Value::type_code() const noexcept { return kTypeCodes[data_.index()]; }

bool Value::List::operator==(const List& other) const { return values == other.values; }

void write_value(const Value& value, io::Bytes& out) {
  put_code(out, value.type_code());
  using V = Value;
  switch (value.kind()) {
    case V::Kind::Reference: {
      const auto& items = value.as<V::Reference>()->items;
      io::put_u32(out, marblewick_base::narrow<std::uint32_t>(items.size()));
      for (const auto& item : items) write_reference_item(item, out);
      break;
    }
    case V::Kind::Object: value.as<V::Object>()->descriptor.write(out); break;
    case V::Kind::GlobalObject: value.as<V::GlobalObject>()->descriptor.write(out); break;
    case V::Kind::List: {
      const auto& values = value.as<V::List>()->values;
      io::put_u32(out, marblewick_base::narrow<std::uint32_t>(values.size()));
      for (const auto& element : values) write_value(element, out);
      break;
    }
    case V::Kind::Double: io::put_f64(out, value.as<V::Double>()->value); break;
    case V::Kind::UnitFloat: {
      const auto* v = value.as<V::UnitFloat>();
      put_code(out, v->unit);
      io::put_f64(out, v->value);
      break;
    }
    case V::Kind::UnitFloats: {
      const auto* v = value.as<V::UnitFloats>();
      put_code(out, v->unit);
      io::put_u32(out, marblewick_base::narrow<std::uint32_t>(v->values.size()));
      for (const double f : v->values) io::put_f64(out, f);
      break;
    }
    case V::Kind::Text: value.as<V::Text>()->text.write(out); break;
    case V::Kind::Enum: {
      const auto* v = value.as<V::Enum>();
      v->type.write(out);
      v->value.write(out);
      break;
    }
    case V::Kind::Integer: io::put_i32(out, value.as<V::Integer>()->value); break;
    case V::Kind::LargeInteger: io::put_i64(out, value.as<V::LargeInteger>()->value); break;
    case V::Kind::Bool: io::put_u8(out, value.as<V::Bool>()->value ? 1 : 0); break;
    case V::Kind::Class: value.as<V::Class>()->cls.write(out); break;
    case V::Kind::GlobalClass: value.as<V::GlobalClass>()->cls.write(out); break;
    case V::Kind::Alias: put_blob(out, value.as<V::Alias>()->bytes); break;
    case V::Kind::Path: put_blob(out, value.as<V::Path>()->bytes); break;
    case V::Kind::RawData: put_blob(out, value.as<V::RawData>()->bytes); break;
    case V::Kind::ObjectArray: {
      const auto* v = value.as<V::ObjectArray>();
      io::put_u32(out, v->count);
      v->descriptor.write(out);
      break;
    }
  }
}

PsdResult<Descriptor> Descriptor::from_bytes(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto d = read_descriptor(r, 0);
  if (!d) return std::unexpected(d.error());
  if (!r.at_end()) return std::unexpected(PsdError::invalid("trailing bytes after descriptor"));
  return d;
}

const Value* Descriptor::get(std::string_view key) const {
  for (const auto& [id, value] : items) {
    if (id.matches(key)) return &value;
  }
  return nullptr;
}

Descriptor Descriptor::with(std::string_view key, Value value) && {
  items.emplace_back(Id::make(key), std::move(value));
  return std::move(*this);
}

void Descriptor::write(io::Bytes& out) const {
  name.write(out);
  class_id.write(out);
  io::put_u32(out, marblewick_base::narrow<std::uint32_t>(items.size()));
  for (const auto& [key, value] : items) {
    key.write(out);
    write_value(value, out);
  }
}

io::Bytes Descriptor::to_bytes() const {
  io::Bytes out;
  write(out);
  return out;
}

bool Descriptor::operator==(const Descriptor& other) const {
  return name == other.name && class_id == other.class_id && items == other.items;
}

PsdResult<VersionedDescriptor> VersionedDescriptor::read(io::Reader& r) {
  const auto version = r.u32();
  if (!version) return std::unexpected(version.error());
  if (*version != DESCRIPTOR_VERSION) {
    return std::unexpected(
        PsdError::invalid(fmt::format("descriptor version {}, expected 16", *version)));
  }
  auto d = read_descriptor(r, 0);
  if (!d) return std::unexpected(d.error());
  return VersionedDescriptor{*version, std::move(*d)};
}

PsdResult<std::pair<VersionedDescriptor, std::uint64_t>> VersionedDescriptor::parse_prefix(
    std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto d = read(r);
  if (!d) return std::unexpected(d.error());
  return std::pair{std::move(*d), r.pos()};
}

io::Bytes VersionedDescriptor::to_bytes() const {
  io::Bytes out;
  io::put_u32(out, version);
  descriptor.write(out);
  return out;
}

}  // namespace marblewick_psd::descriptor
