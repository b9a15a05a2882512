#pragma once
// Refusals of bounded operations and every other failure of the tiled
// library. A resource refusal has an English and an Arabic text; the engine
// shows both.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <utility>

namespace zelvo_tiled {

// What ran short, in this order.
enum class Resource : std::uint8_t {
  WorkingRam,
  PersistentStorage,
  ScratchQuota,
  PhysicalDisk,
  Metadata,
  GpuMemory,
  UnavailableStorage,
  CorruptStorage,
  Complexity,
  Geometry,
};

std::string_view english_label(Resource resource);
std::string_view arabic_label(Resource resource);

// The remedy every refusal made by this library carries.
inline constexpr std::string_view kLibraryRemedy =
    "Release competing work, increase this resource limit, or select a supported bounded "
    "adapter.";

struct ResourceError {
  Resource resource = Resource::WorkingRam;
  std::uint64_t needed = 0;  // bytes or units
  std::uint64_t available = 0;
  std::string operation;  // the operation's display name
  std::string remedy;

  // "{operation} needs {needed} bytes/units of {label}; {available} available. {remedy}"
  std::string message() const;
  // The Arabic form, with its own remedy sentence (the `remedy` field is
  // English and is not used here).
  std::string arabic_message() const;

  friend bool operator==(const ResourceError&, const ResourceError&) = default;
};

// A 64-bit quantity overflowed; `quantity` names it ("worker pixels").
struct Overflow {
  std::string quantity;
  friend bool operator==(const Overflow&, const Overflow&) = default;
};
struct Invalid {
  std::string message;
  friend bool operator==(const Invalid&, const Invalid&) = default;
};
// The next four are produced by callers, never by this library.
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
struct StaleRevision {
  friend bool operator==(const StaleRevision&, const StaleRevision&) = default;
};
struct Incomplete {
  std::uint64_t expected = 0;
  std::uint64_t completed = 0;
  friend bool operator==(const Incomplete&, const Incomplete&) = default;
};
struct OutOfOrder {
  friend bool operator==(const OutOfOrder&, const OutOfOrder&) = default;
};
// A lock of the pool was left broken by a failure while it was held.
struct Poisoned {
  friend bool operator==(const Poisoned&, const Poisoned&) = default;
};

struct Error {
  using Value = std::variant<ResourceError, Overflow, Invalid, Cancelled, StaleRevision,
                             Incomplete, OutOfOrder, Poisoned>;
  Value value;

  static Error resource(Resource resource, std::uint64_t needed, std::uint64_t available,
                        std::string operation);
  static Error overflow(std::string quantity) { return {Overflow{std::move(quantity)}}; }
  static Error invalid(std::string message) { return {Invalid{std::move(message)}}; }

  // The resource refusal, or null for the other variants.
  const ResourceError* resource_error() const { return std::get_if<ResourceError>(&value); }

  // A resource refusal's English text; any other variant as its name and its
  // payload in debugging notation: `Invalid("empty operation or budget")`,
  // `Incomplete { expected: 3, completed: 1 }`, `Poisoned`.
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace zelvo_tiled
