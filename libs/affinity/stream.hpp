#pragma once
// The AF tagged object stream: a flat list of objects, each with a class tag
// and an ordered list of tagged fields; references between objects are
// object indices. The parser knows nothing of what classes and tags mean.
//
// Values stay compact: texts, byte strings and entry names are views into
// the parsed bytes (or, for texts that needed UTF-8 repair, into the
// stream's own arena), and number lists and arrays are packed in that arena.
// A Stream therefore borrows the bytes given to parse(): keep them alive and
// unchanged while the stream lives.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/affinity/error.hpp"

namespace marblewick_affinity::stream {

// A four-character code; the first character is the most significant byte.
using Tag = std::uint32_t;

// The tag of four characters in reading order: tag("Frmt").
constexpr Tag tag(const char (&name)[5]) {
  return (Tag(std::uint8_t(name[0])) << 24) | (Tag(std::uint8_t(name[1])) << 16) |
         (Tag(std::uint8_t(name[2])) << 8) | Tag(std::uint8_t(name[3]));
}

struct Pair {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// One field value, 16 bytes. Accessors give nothing for another variant.
class Value {
 public:
  enum class Type : std::uint8_t {
    Int, UInt, Float, Bool, Pair, Text, IntList, FloatList, Bytes, Blob, EntryName, Flags, Ref, Array,
  };

  static Value make_int(std::int64_t v) { Value x(Type::Int); x.u_.i = v; return x; }
  static Value make_uint(std::uint64_t v) { Value x(Type::UInt); x.u_.u = v; return x; }
  static Value make_float(double v) { Value x(Type::Float); x.u_.f = v; return x; }
  static Value make_bool(bool v) { Value x(Type::Bool); x.u_.u = v ? 1 : 0; return x; }
  static Value make_pair(stream::Pair p) { Value x(Type::Pair); x.u_.u = (std::uint64_t(p.first) << 16) | p.second; return x; }
  static Value make_flags(std::uint64_t v) { Value x(Type::Flags); x.u_.u = v; return x; }
  static Value make_ref(std::optional<std::uint32_t> index) {
    Value x(Type::Ref); x.u_.u = index.value_or(0); x.size_ = index ? 1 : 0; return x;
  }
  // Text, Bytes, Blob, EntryName: a view the stream keeps alive.
  static Value make_chars(Type type, const char* data, std::uint32_t size) {
    Value x(type); x.u_.c = data; x.size_ = size; return x;
  }
  static Value make_ints(const std::int64_t* data, std::uint32_t n) { Value x(Type::IntList); x.u_.ip = data; x.size_ = n; return x; }
  static Value make_floats(const double* data, std::uint32_t n) { Value x(Type::FloatList); x.u_.fp = data; x.size_ = n; return x; }
  static Value make_array(const Value* data, std::uint32_t n) { Value x(Type::Array); x.u_.vp = data; x.size_ = n; return x; }

  Type type() const { return type_; }

  std::optional<std::int64_t> as_int() const { return type_ == Type::Int ? std::optional(u_.i) : std::nullopt; }
  std::optional<std::uint64_t> as_uint() const { return type_ == Type::UInt ? std::optional(u_.u) : std::nullopt; }
  std::optional<double> as_float() const { return type_ == Type::Float ? std::optional(u_.f) : std::nullopt; }
  std::optional<bool> as_bool() const { return type_ == Type::Bool ? std::optional(u_.u != 0) : std::nullopt; }
  std::optional<stream::Pair> as_pair() const {
    if (type_ != Type::Pair) return std::nullopt;
    return stream::Pair{std::uint16_t(u_.u >> 16), std::uint16_t(u_.u)};
  }
  std::optional<std::uint64_t> as_flags() const { return type_ == Type::Flags ? std::optional(u_.u) : std::nullopt; }
  std::optional<std::string_view> as_text() const { return chars(Type::Text); }
  std::optional<std::string_view> as_entry_name() const { return chars(Type::EntryName); }
  // Bytes and Blob alike.
  std::optional<std::span<const std::byte>> as_bytes() const {
    if (type_ != Type::Bytes && type_ != Type::Blob) return std::nullopt;
    return std::span(reinterpret_cast<const std::byte*>(u_.c), size_);
  }
  std::optional<std::span<const std::int64_t>> as_int_list() const {
    return type_ == Type::IntList ? std::optional(std::span(u_.ip, size_)) : std::nullopt;
  }
  std::optional<std::span<const double>> as_float_list() const {
    return type_ == Type::FloatList ? std::optional(std::span(u_.fp, size_)) : std::nullopt;
  }
  std::optional<std::span<const Value>> as_array() const {
    return type_ == Type::Array ? std::optional(std::span(u_.vp, size_)) : std::nullopt;
  }
  bool is_ref() const { return type_ == Type::Ref; }
  // The object index of a set reference; nothing for an empty one or
  // another variant.
  std::optional<std::uint32_t> ref() const {
    return type_ == Type::Ref && size_ != 0 ? std::optional(std::uint32_t(u_.u)) : std::nullopt;
  }

 private:
  explicit Value(Type t) : type_(t) {}
  std::optional<std::string_view> chars(Type t) const {
    return type_ == t ? std::optional(std::string_view(u_.c, size_)) : std::nullopt;
  }

  union {
    std::int64_t i;
    std::uint64_t u;
    double f;
    const char* c;
    const std::int64_t* ip;
    const double* fp;
    const Value* vp;
  } u_{};
  std::uint32_t size_ = 0;
  Type type_;
};
static_assert(sizeof(Value) == 16);

struct Field {
  Tag tag = 0;
  Value value = Value::make_ref(std::nullopt);
};

class Object {
 public:
  Object() = default;
  Object(Tag class_tag, std::uint8_t origin, std::vector<Tag> chain, std::vector<Field> fields);

  Tag class_tag() const { return class_; }
  // 0 the root object, 1 defined with an id, 2 inline, 3 untagged structure.
  std::uint8_t origin() const { return origin_; }
  const std::vector<Tag>& chain() const { return chain_; }
  const std::vector<Field>& fields() const { return fields_; }

  // The value of the first field with `tag` (never a field with tag 0).
  const Value* get(Tag tag) const;

  // Replaces the fields and rebuilds the lookup index.
  void set_fields(std::vector<Field> fields);

 private:
  void index();

  Tag class_ = 0;
  std::uint8_t origin_ = 0;
  std::vector<Tag> chain_;
  std::vector<Field> fields_;
  // (tag, position of its first field), sorted by tag.
  std::vector<std::pair<Tag, std::uint32_t>> index_;
};

// Storage for packed lists and repaired texts, freed with the stream.
class Arena {
 public:
  // `bytes` of storage aligned for 8-byte values; throws std::bad_alloc.
  void* allocate(std::size_t bytes);

 private:
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  std::size_t left_ = 0;
  std::uint64_t* next_ = nullptr;
};

class Stream {
 public:
  const std::vector<Object>& objects() const { return objects_; }
  std::uint32_t root() const { return 0; }
  // The object at `index`, or nothing outside the list.
  const Object* object(std::uint32_t index) const;

  // Lookups by object index and four-character name; none of them fails.
  // The field's number when it is a finite Value::Float.
  std::optional<double> f64(std::uint32_t index, const char (&name)[5]) const;
  // The object index of a set Value::Ref field.
  std::optional<std::uint32_t> obj(std::uint32_t index, const char (&name)[5]) const;
  std::optional<bool> boolean(std::uint32_t index, const char (&name)[5]) const;
  // The set references of a Value::Array field, in order.
  std::vector<std::uint32_t> objs(std::uint32_t index, const char (&name)[5]) const;
  // The raw field.
  const Value* get(std::uint32_t index, const char (&name)[5]) const;

 private:
  friend class Parser;
  std::vector<Object> objects_;
  std::unique_ptr<Arena> arena_ = std::make_unique<Arena>();
};

// Limits of one parse.
inline constexpr std::uint32_t kMaxBodyDepth = 384;
inline constexpr std::uint64_t kMaxValues = 16777216;
inline constexpr std::size_t kMaxObjects = 8000000;
inline constexpr std::size_t kMaxClassLevels = 64;

// Parses a whole stream. The result borrows `bytes`.
std::expected<Stream, Error> parse(std::span<const std::byte> bytes);

}  // namespace marblewick_affinity::stream
