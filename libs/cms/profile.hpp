#pragma once
// The engine's in-memory ICC profile and its parser.
//
// `Profile::parse` reads ICC versions 2 and 4: a few header fields, the tag
// table and the eighteen tags the engine uses (white and black point,
// chromatic adaptation, colorant matrix, tone curves, the six lookups,
// description and copyright); every other field and tag is ignored. Curves
// and lookups are decoded completely, so evaluating a profile never goes back
// to its bytes. Memory is bounded by fixed limits (1024 tags, a per-thread
// budget of curve samples, a maximum table size).

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/cms/curve.hpp"
#include "libs/cms/lib.hpp"
#include "libs/cms/math.hpp"
#include "libs/cms/pipeline.hpp"

namespace marblewick_cms::profile {

// A profile's device class (header bytes 12-15). Unknown carries the
// signature it was read from.
class ProfileClass {
 public:
  enum Kind : std::uint8_t {
    Input = 0,       // "scnr"
    Display = 1,     // "mntr"
    Output = 2,      // "prtr"
    DeviceLink = 3,  // "link"
    ColorSpace = 4,  // "spac"
    Abstract = 5,    // "abst"
    NamedColor = 6,  // "nmcl"
    Unknown = 7,     // any other signature
  };

  constexpr ProfileClass() noexcept = default;
  constexpr ProfileClass(Kind kind) noexcept : kind_(kind) {}
  static constexpr ProfileClass unknown(std::uint32_t signature) noexcept {
    ProfileClass c(Unknown);
    c.signature_ = signature;
    return c;
  }

  // Exact, byte for byte; the four bytes as a big-endian number.
  static ProfileClass from_sig(std::uint32_t signature) noexcept;

  constexpr Kind kind() const noexcept { return kind_; }
  // The header signature: the table value, or what Unknown carries.
  std::uint32_t signature() const noexcept;

  constexpr bool operator==(const ProfileClass&) const noexcept = default;

 private:
  Kind kind_ = Display;
  std::uint32_t signature_ = 0;  // Unknown only
};

// A data colour space. `Color` is an n-colour space (2 to 15 channels) with
// its count; `Unknown` carries the signature it was read from.
class ColorSpace {
 public:
  enum Kind : std::uint8_t {
    Xyz = 0,     // "XYZ "
    Lab = 1,     // "Lab "
    Luv = 2,     // "Luv "
    YCbCr = 3,   // "YCbr"
    Yxy = 4,     // "Yxy "
    Rgb = 5,     // "RGB "
    Gray = 6,    // "GRAY"
    Hsv = 7,     // "HSV "
    Hls = 8,     // "HLS "
    Cmyk = 9,    // "CMYK"
    Cmy = 10,    // "CMY "
    Color = 11,  // "2CLR" ... "9CLR", "ACLR" ... "FCLR"
    Unknown = 12,
  };

  constexpr ColorSpace() noexcept = default;
  // For the kinds without payload; use color() and unknown() for the others.
  constexpr ColorSpace(Kind kind) noexcept : kind_(kind) {}
  static constexpr ColorSpace color(std::uint8_t count) noexcept {
    ColorSpace c(Color);
    c.payload_ = count;
    return c;
  }
  static constexpr ColorSpace unknown(std::uint32_t signature) noexcept {
    ColorSpace c(Unknown);
    c.payload_ = signature;
    return c;
  }

  // Exact, byte for byte (case and trailing spaces count); the four bytes as
  // a big-endian number. Anything not in the table is Unknown.
  static ColorSpace from_sig(std::uint32_t signature) noexcept;

  constexpr Kind kind() const noexcept { return kind_; }
  // The count of a Color space; 0 for every other kind.
  constexpr std::uint8_t color_count() const noexcept {
    return kind_ == Color ? static_cast<std::uint8_t>(payload_) : 0;
  }
  // The header signature: the table value, "nCLR" for Color, or what
  // Unknown carries.
  std::uint32_t signature() const noexcept;
  // Device channels: 1 for Gray, 4 for Cmyk, the count for Color, 3 for the
  // other named spaces, 0 (unknown) for Unknown.
  std::uint32_t channels() const noexcept;
  // The name used in messages: "Rgb", "Cmyk", "Color(5)", "Unknown(1234)".
  std::string to_string() const;

  constexpr bool operator==(const ColorSpace&) const noexcept = default;

 private:
  Kind kind_ = Rgb;
  std::uint32_t payload_ = 0;  // Color: channel count; Unknown: signature
};

// The profile connection space.
enum class Pcs : std::uint8_t { Xyz = 0, Lab = 1 };

// The tag type a lookup came from, or is written as. A Lut16 lookup's Lab
// values are in the legacy 16-bit Lab encoding, the others' in version 4's.
enum class LutKind : std::uint8_t {
  Lut8 = 0,   // "mft1"
  Lut16 = 1,  // "mft2"
  LutAB = 2,  // "mAB " and "mBA "
};

// One lookup of a profile (an AToB or BToA tag) as a list of stages from the
// tag's input side to its output side. Lookup tables inside hold normalised
// 16-bit encodings (code / 65535).
struct Lut {
  std::vector<pipeline::Stage> stages;
  std::uint32_t inputs = 0;   // 1 to 15
  std::uint32_t outputs = 0;  // 1 to 15
  LutKind kind = LutKind::LutAB;

  bool operator==(const Lut&) const = default;
};

// The stored ICC image of a profile, shared by the profile, its copies and
// the caches that key on it; never copied.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A 64-bit value computed at most once per profile and carried by copies (a
// filled cell stays filled in the copy). Safe for concurrent first use: two
// threads may both compute, the first store wins and both see one value.
class HashCell {
 public:
  HashCell() noexcept = default;
  HashCell(const HashCell& other) noexcept { copy_from(other); }
  HashCell& operator=(const HashCell& other) noexcept {
    if (this != &other) copy_from(other);
    return *this;
  }

  std::optional<std::uint64_t> get() const noexcept {
    if (state_.load(std::memory_order_acquire) != kFilled) return std::nullopt;
    return value_.load(std::memory_order_relaxed);
  }
  // Fills an empty cell; returns the value the cell now holds.
  std::uint64_t fill(std::uint64_t value) noexcept {
    std::uint8_t expected = kEmpty;
    if (state_.compare_exchange_strong(expected, kWriting, std::memory_order_acq_rel)) {
      value_.store(value, std::memory_order_relaxed);
      state_.store(kFilled, std::memory_order_release);
      return value;
    }
    // Another thread is filling it with the same content's hash.
    if (const auto held = get()) return *held;
    return value;
  }
  // Empties the cell; only for a profile nobody else sees yet.
  void reset() noexcept { state_.store(kEmpty, std::memory_order_release); }

 private:
  static constexpr std::uint8_t kEmpty = 0, kWriting = 1, kFilled = 2;
  void copy_from(const HashCell& other) noexcept {
    if (const auto v = other.get()) {
      value_.store(*v, std::memory_order_relaxed);
      state_.store(kFilled, std::memory_order_release);
    } else {
      state_.store(kEmpty, std::memory_order_release);
    }
  }

  std::atomic<std::uint64_t> value_{0};
  std::atomic<std::uint8_t> state_{kEmpty};
};

// The D50 white assumed when a profile has no "wtpt" tag.
inline constexpr math::Xyz kDefaultWhitePoint{0.9642, 1.0, 0.8249};

// An ICC profile: a plain value, immutable once built (only `hash` fills
// once). Copies share `bytes`.
struct Profile {
  ProfileClass profile_class = ProfileClass::Display;  // header bytes 12-15
  ColorSpace color_space = ColorSpace::Rgb;            // header bytes 16-19
  Pcs pcs = Pcs::Xyz;                                  // header bytes 20-23
  std::uint8_t intent = 0;                             // 0 to 3, numbered as Intent
  std::array<std::uint8_t, 2> version{};               // header bytes 8 and 9, as stored
  std::string description;                             // "desc"; empty when absent
  std::string copyright;                               // "cprt"; empty when absent
  math::Xyz white_point = kDefaultWhitePoint;          // "wtpt"
  std::optional<math::Xyz> black_point;                // "bkpt"
  std::optional<math::Mat3> chad;                      // "chad", row-major
  // "rXYZ", "gXYZ", "bXYZ" as the columns (red, green, blue) of a row-major
  // matrix whose rows are X, Y, Z. All three or none.
  std::optional<math::Mat3> colorants;
  // "rTRC", "gTRC", "bTRC": red, green, blue. All three or none.
  std::optional<std::array<curve::Curve, 3>> rgb_trc;
  std::optional<curve::Curve> gray_trc;        // "kTRC"
  std::array<std::optional<Lut>, 3> a2b;       // "A2B0" ... "A2B2"
  std::array<std::optional<Lut>, 3> b2a;       // "B2A0" ... "B2A2"
  // The complete input of `parse` (bytes past the declared size included);
  // null for a profile the engine built until an encoding is attached.
  SharedBytes bytes;
  // The content hash of the ICC image, once computed.
  mutable HashCell hash;

  // Reads ICC bytes; never returns a partial profile. Errors: Truncated,
  // NotIcc, Invalid and Unsupported with the decoders' detail texts. Resets
  // this thread's curve-sample budget first.
  static std::expected<Profile, CmsError> parse(std::span<const std::uint8_t> data);

  // ---- Directions (defined in profile/directions.cpp) ----
  // One way through a profile: the stages and the connection space at their
  // connection side, real XYZ (D50 white) or real Lab (L 0 ... 100).
  struct Direction {
    std::vector<pipeline::Stage> stages;
    Pcs pcs = Pcs::Xyz;
  };
  // Device values to the connection space for `intent` (absolute
  // colorimetric reads the relative tags; its white scaling is the linker's).
  // The lookup of the intent, else lookup 0, else the matrix/TRC, grey or
  // identity stages of the colour space. Fresh copies; the class is not read.
  std::expected<Direction, CmsError> device_to_pcs(Intent intent) const;
  // The connection space to device values, chosen the same way from the
  // "B2A" lookups.
  std::expected<Direction, CmsError> pcs_to_device(Intent intent) const;
  // Whether `pcs_to_device` succeeds for perceptual, relative colorimetric
  // and saturation.
  bool can_be_destination() const;
  // A grey profile with XYZ connection as an RGB profile that converts
  // R = G = B = v as the grey value v; none without "kTRC" or with Lab
  // connection.
  std::optional<Profile> gray_as_rgb() const;

  // ---- Identity ----
  // (content_hash and the comparisons in profile/identity.cpp, the image in
  // write/profile_bytes.cpp.) Two profiles are the same when their ICC
  // images are byte for byte the same; all of these may run on any thread.

  // SipHash-1-3 (zero key) of the image's length as 8 little-endian bytes
  // followed by the image. Computed on first use and kept in `hash`, so
  // copies made afterwards carry it. Never fails.
  std::uint64_t content_hash() const;
  // Whether the two images are byte for byte equal: one shared buffer
  // decides at once, different hashes refuse at once, else the bytes decide.
  static bool same_bytes(const Profile& a, const Profile& b);
  // Whether the two profiles give the same colours: equal images, or the
  // same colour space of 1 to 4 channels and every probe colour (17 levels a
  // channel, 9 for four channels) within 0.5 Lab units through each
  // profile's relative colorimetric conversion to the Lab identity profile.
  // False when either conversion cannot be built.
  static bool same_colors(const Profile& a, const Profile& b);
  // The ICC image: another handle to `bytes`, or, without them, a fresh
  // encoding in a new buffer on every call.
  SharedBytes to_bytes() const;
  // This profile with `bytes` replaced by its own encoding and `hash`
  // emptied, so every later `to_bytes` hands out that one buffer. For a
  // freshly built profile nobody else sees yet.
  Profile with_encoded_bytes() &&;
};

}  // namespace marblewick_cms::profile

namespace marblewick_cms {
using profile::ColorSpace;
using profile::Lut;
using profile::LutKind;
using profile::Pcs;
using profile::Profile;
using profile::ProfileClass;
}  // namespace marblewick_cms
