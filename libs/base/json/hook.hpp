#pragma once
// What a type needs to give a JSON form of its own while still going through
// the layer's entry points: the read mode, the reading status and the
// visitor interface of the writers. Light: nlohmann's forward declarations
// only, so a record header may include it.
//
// A type whose form no field description or option can say declares
//
//   static marblewick_base::json::Status json_read(const nlohmann::json& in, T& out,
//                                                  marblewick_base::json::ReadMode mode);
//   static bool json_visit(marblewick_base::json::Visitor& v, const T& value);
//
// and defines them in its .cpp (which may use the layer's templates for its
// members, passing `mode` on to nested reads). The layer calls them wherever
// a T is read or written, alone or nested in another record, so the text
// writer, the value tree and the number walk all see the same form. A record
// whose written form the layer already gives may declare json_read alone
// (and a type read by the layer json_visit alone); such a reader may take
// the forms it does not handle itself back to the layer's record reading
// (detail::read_record in read.hpp), which does not call the hook again.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace marblewick_base::json {

using Status = std::expected<void, std::string>;

// How nested values are read; a record passes its mode to every value it
// holds.
enum class ReadMode {
  // From a parsed value tree.
  Tree,
  // The native manifest's reading of a record kept as a buffered copy (the
  // rest of a record after its "kind" tag). It differs from Tree in two
  // points: an array form longer than the record, fixed-size array or
  // tuple it fills is refused with "invalid length {}, expected {} elements
  // in sequence" ("1 element in sequence") naming the expected count,
  // where Tree says "fewer elements in array"; and a variant's identifier
  // (a tag, or a variant given alone) may also be a non-negative integer
  // naming the variant by its position, a larger one being refused with
  // "invalid value: integer `{}`, expected variant index 0 <= i < {}".
  Buffered,
};

// The calls of one written walk (see visit.hpp). Every call returns false to
// stop the walk.
class Visitor {
 public:
  virtual bool begin_object() = 0;
  virtual bool key(std::string_view key) = 0;
  virtual bool end_object() = 0;
  virtual bool begin_array() = 0;
  virtual bool element(std::size_t index) = 0;
  virtual bool end_array() = 0;
  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool string(std::string_view value) = 0;
  virtual bool signed_integer(std::int64_t value) = 0;
  virtual bool unsigned_integer(std::uint64_t value) = 0;
  virtual bool f32(float value) = 0;
  virtual bool f64(double value) = 0;

 protected:
  ~Visitor() = default;
};

}  // namespace marblewick_base::json
