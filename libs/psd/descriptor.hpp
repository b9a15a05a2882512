#pragma once
// Action descriptors: the self-describing tree of keyed, typed values in
// which layer blocks, resources, actions and presets keep their settings,
// its byte encoding both ways, and the texts and list sizing the layer and
// resource readers share with it.
//
// Reading treats every byte as hostile: each count is checked against the
// bytes left at its smallest element size before anything is reserved, and
// nesting stops at MAX_DESCRIPTOR_DEPTH. Writing is always big-endian and
// gives back the bytes that were read.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::descriptor {

using error::PsdError;
using error::PsdResult;

// The most elements a list reserves before any of them has been read; it
// grows past that as elements actually arrive, so a hostile count costs no
// more than its data.
inline constexpr std::size_t MAX_RESERVED_ELEMENTS = 4096;

// An empty list with room for min(count, 4096) elements.
template <class T>
std::vector<T> vec_for_count(std::uint64_t count) {
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, MAX_RESERVED_ELEMENTS)));
  return out;
}

// UTF-16 code units as stored in descriptors and layer names: a u32 count,
// then the units. Names the program writes end with one NUL unit.
struct UnicodeString {
  std::vector<std::uint16_t> units;

  // The units of `text` followed by one NUL unit.
  static UnicodeString new_nul(std::string_view text);
  // The count and units in the reader's byte order; the count is checked
  // against the bytes left before anything is allocated.
  static PsdResult<UnicodeString> read(io::Reader& r);
  // Appends the count and the units, big-endian.
  void write(io::Bytes& out) const;

  // The text without its trailing NUL units; unpaired surrogates become
  // U+FFFD.
  std::string to_string_lossy() const;

  bool operator==(const UnicodeString&) const = default;
};

// Nesting limit of reading: each level of nested descriptors costs two
// steps (the item's value, then the descriptor), each level of lists one.
inline constexpr std::uint32_t MAX_DESCRIPTOR_DEPTH = 64;
// The only version a versioned descriptor may carry.
inline constexpr std::uint32_t DESCRIPTOR_VERSION = 16;

// A four-byte tag as stored: type codes, reference item codes, units.
using Code = std::array<std::uint8_t, 4>;

// A code as error texts show it: decoded as UTF-8 (ill-formed bytes become
// U+FFFD) inside double quotes, with quotes, backslashes and control
// characters escaped: the code ab"c shows as "ab\"c".
std::string quoted(Code code);

// A key or class id: a four-byte code ("Nm  ") or a long id of any other
// length ("layerXMP"). Two ids are equal only in the same form with the
// same bytes.
class Id {
 public:
  enum class Form : std::uint8_t { Code, Long };

  // A text of exactly four bytes is a code, except "warp", "list" and
  // "time", which are long ids; any other length is a long id. An empty
  // text is a caller's breach: its zero length would read back as a code.
  static Id make(std::string_view text);
  static Id code(Code bytes);
  // Any non-empty byte string, kept long whatever its length (an empty one
  // is a caller's breach, as for make).
  static Id long_id(std::string_view bytes);

  static PsdResult<Id> read(io::Reader& r);
  void write(io::Bytes& out) const;

  Form form() const noexcept { return form_; }
  std::string_view bytes() const noexcept { return bytes_; }
  // Whether the key's bytes are `text`, whatever the form.
  bool matches(std::string_view text) const noexcept { return bytes_ == text; }

  bool operator==(const Id&) const = default;

 private:
  Id(Form form, std::string bytes) : form_(form), bytes_(std::move(bytes)) {}

  Form form_;
  std::string bytes_;
};

// A class reference: a display name (possibly empty) and its id.
struct Class {
  UnicodeString name;
  Id id;

  static PsdResult<Class> read(io::Reader& r);
  void write(io::Bytes& out) const;

  bool operator==(const Class&) const = default;
};

// One step of a "obj " reference, in item-code order.
struct ReferenceItem {
  struct Property {  // "prop"
    Class cls;
    Id key;
    bool operator==(const Property&) const = default;
  };
  struct Class {  // "Clss"
    descriptor::Class cls;
    bool operator==(const Class&) const = default;
  };
  struct Enumerated {  // "Enmr"
    descriptor::Class cls;
    Id type;
    Id value;
    bool operator==(const Enumerated&) const = default;
  };
  struct Offset {  // "rele"
    descriptor::Class cls;
    std::int32_t offset;
    bool operator==(const Offset&) const = default;
  };
  struct Identifier {  // "Idnt"
    descriptor::Class cls;
    std::uint32_t id;
    bool operator==(const Identifier&) const = default;
  };
  struct Index {  // "indx"
    descriptor::Class cls;
    std::uint32_t index;
    bool operator==(const Index&) const = default;
  };
  struct Name {  // "name"
    descriptor::Class cls;
    UnicodeString name;
    bool operator==(const Name&) const = default;
  };

  std::variant<Property, Class, Enumerated, Offset, Identifier, Index, Name> item;

  bool operator==(const ReferenceItem&) const = default;
};

// An owned value on the heap that copies deeply, so that a Value holding a
// large payload stays one pointer wide.
template <class T>
class Boxed {
 public:
  Boxed(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  const T& operator*() const noexcept { return *ptr_; }
  T& operator*() noexcept { return *ptr_; }
  const T* operator->() const noexcept { return ptr_.get(); }
  T* operator->() noexcept { return ptr_.get(); }

  bool operator==(const Boxed& other) const { return *ptr_ == *other.ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

class Value;

// A descriptor: display name (possibly empty), class id and ordered items;
// duplicate keys are kept. Writers chain `with` on a literal:
//   Descriptor{{}, Id::make("null"), {}}.with("Nm  ", Value::Text{...})
struct Descriptor {
  UnicodeString name;
  Id class_id = Id::code({'n', 'u', 'l', 'l'});
  std::vector<std::pair<Id, Value>> items;

  // One descriptor body over all of `bytes` (big-endian, depth 0); a byte
  // left over is "trailing bytes after descriptor".
  static PsdResult<Descriptor> from_bytes(std::span<const std::uint8_t> bytes);

  // The value of the first item whose key bytes are `key`, in either form.
  const Value* get(std::string_view key) const;
  // Appends (Id::make(key), value) and hands the descriptor back.
  Descriptor with(std::string_view key, Value value) &&;

  // Appends the body: name, class id, item count, then key, type code and
  // value of each item.
  void write(io::Bytes& out) const;
  io::Bytes to_bytes() const;

  bool operator==(const Descriptor& other) const;
};

// One typed value; its kind order is the order of Kind.
class Value {
 public:
  struct Reference {  // "obj "
    std::vector<ReferenceItem> items;
    bool operator==(const Reference&) const = default;
  };
  struct Object {  // "Objc"
    Descriptor descriptor;
    bool operator==(const Object&) const = default;
  };
  struct GlobalObject {  // "GlbO"
    Descriptor descriptor;
    bool operator==(const GlobalObject&) const = default;
  };
  struct List {  // "VlLs"; each element carries its own type
    std::vector<Value> values;
    bool operator==(const List&) const;
  };
  struct Double {  // "doub"
    double value;
    bool operator==(const Double&) const = default;
  };
  struct UnitFloat {  // "UntF"
    Code unit;  // "#Pxl", "#Ang", ...
    double value;
    bool operator==(const UnitFloat&) const = default;
  };
  struct UnitFloats {  // "UnFl"
    Code unit;
    std::vector<double> values;
    bool operator==(const UnitFloats&) const = default;
  };
  struct Text {  // "TEXT"
    UnicodeString text;
    bool operator==(const Text&) const = default;
  };
  struct Enum {  // "enum"
    Id type;
    Id value;
    bool operator==(const Enum&) const = default;
  };
  struct Integer {  // "long"
    std::int32_t value;
    bool operator==(const Integer&) const = default;
  };
  struct LargeInteger {  // "comp"
    std::int64_t value;
    bool operator==(const LargeInteger&) const = default;
  };
  struct Bool {  // "bool"
    bool value;
    bool operator==(const Bool&) const = default;
  };
  struct Class {  // "type"
    descriptor::Class cls;
    bool operator==(const Class&) const = default;
  };
  struct GlobalClass {  // "GlbC"
    descriptor::Class cls;
    bool operator==(const GlobalClass&) const = default;
  };
  struct Alias {  // "alis"
    std::vector<std::uint8_t> bytes;
    bool operator==(const Alias&) const = default;
  };
  struct Path {  // "Pth "
    std::vector<std::uint8_t> bytes;
    bool operator==(const Path&) const = default;
  };
  struct RawData {  // "tdta"
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawData&) const = default;
  };
  struct ObjectArray {  // "ObAr": a count as stored, then one descriptor
    std::uint32_t count;
    Descriptor descriptor;
    bool operator==(const ObjectArray&) const = default;
  };

  enum class Kind : std::uint8_t {
    Reference, Object, GlobalObject, List, Double, UnitFloat, UnitFloats, Text, Enum,
    Integer, LargeInteger, Bool, Class, GlobalClass, Alias, Path, RawData, ObjectArray,
  };

 private:
  // Numbers stay inline; everything that owns memory sits behind one
  // pointer. The alternatives follow Kind.
  using Data = std::variant<Boxed<Reference>, Boxed<Object>, Boxed<GlobalObject>, Boxed<List>,
                            Double, UnitFloat, Boxed<UnitFloats>, Boxed<Text>, Boxed<Enum>,
                            Integer, LargeInteger, Bool, Boxed<Class>, Boxed<GlobalClass>,
                            Boxed<Alias>, Boxed<Path>, Boxed<RawData>, Boxed<ObjectArray>>;

  template <class T>
  static constexpr bool kInline = std::is_same_v<T, Double> || std::is_same_v<T, UnitFloat> ||
                                  std::is_same_v<T, Integer> ||
                                  std::is_same_v<T, LargeInteger> || std::is_same_v<T, Bool>;
  template <class T>
  using Stored = std::conditional_t<kInline<T>, T, Boxed<T>>;

 public:
  template <class T>
    requires std::is_constructible_v<Data, Stored<T>>
  Value(T kind) : data_(Stored<T>(std::move(kind))) {}

  Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
  // The four-byte type code written before the body ("doub", "Pth ").
  Code type_code() const noexcept;

  // The content when the value is of kind T, else null.
  template <class T>
  const T* as() const noexcept {
    const auto* stored = std::get_if<Stored<T>>(&data_);
    if (stored == nullptr) return nullptr;
    if constexpr (kInline<T>) {
      return stored;
    } else {
      return &**stored;
    }
  }

  bool operator==(const Value&) const = default;

 private:
  Data data_;
};

// A descriptor preceded by its version, which is 16 for every one read.
struct VersionedDescriptor {
  std::uint32_t version = DESCRIPTOR_VERSION;
  Descriptor descriptor;

  // The u32 version (anything but 16 is "descriptor version {}, expected
  // 16"), then the body at depth 0, in the reader's byte order.
  static PsdResult<VersionedDescriptor> read(io::Reader& r);
  // A versioned descriptor at the start of `bytes` (big-endian) and the
  // number of bytes it used; bytes after it are allowed.
  static PsdResult<std::pair<VersionedDescriptor, std::uint64_t>> parse_prefix(
      std::span<const std::uint8_t> bytes);
  // The stored version as u32, then the body.
  io::Bytes to_bytes() const;

  bool operator==(const VersionedDescriptor&) const = default;
};

// The steps of reading and writing, for the readers of other blocks that
// embed descriptors. `depth` is the nesting of the descriptor or value
// being read (0 for an outermost descriptor).
PsdResult<Descriptor> read_descriptor(io::Reader& r, std::uint32_t depth);
PsdResult<Value> read_typed_value(io::Reader& r, Code type_code, std::uint32_t depth);
// The value's type code, then its body.
void write_value(const Value& value, io::Bytes& out);

}  // namespace marblewick_psd::descriptor
