#pragma once
// Image resources: the section of id-tagged records, each record read and
// written back, the ten kinds the importer understands decoded, the
// resolution record (resource 1005) and the version information record
// (resource 1057) every exported file carries.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::resources {

using error::PsdResult;

// Image resource 1005, 16 bytes, big-endian, kept as stored: the
// resolutions stay 16.16 fixed point, per inch or per centimetre by their
// unit.
struct ResolutionInfo {
  static constexpr std::uint16_t ID = 1005;

  std::uint32_t h_res = 0;  // 16.16 fixed point
  std::uint16_t h_res_unit = 0;
  std::uint16_t width_unit = 0;
  std::uint32_t v_res = 0;  // 16.16 fixed point
  std::uint16_t v_res_unit = 0;
  std::uint16_t height_unit = 0;

  // Reads the fields in offset order; bytes after the sixteenth are
  // ignored. The first field that does not fit is the unexpected end at
  // its offset.
  static PsdResult<ResolutionInfo> from_bytes(std::span<const std::uint8_t> bytes);

  bool operator==(const ResolutionInfo&) const = default;
};

// Image resource 1057.
struct VersionInfo {
  static constexpr std::uint16_t ID = 1057;

  std::uint32_t version = 1;
  bool has_real_merged_data = false;
  std::vector<std::uint16_t> writer_name;  // UTF-16 units, no terminator
  std::vector<std::uint16_t> reader_name;
  std::uint32_t file_version = 1;

  // Bytes after the file version are ignored.
  static PsdResult<VersionInfo> from_bytes(std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> to_bytes() const;

  bool operator==(const VersionInfo&) const = default;
};

// The typed values of ImageResource::parsed(). Thumbnail, profile, EXIF
// and XMP borrow the resource's bytes.
struct LayerState { std::uint16_t target_index; bool operator==(const LayerState&) const = default; };
struct LayerGroupIds {
  std::vector<std::uint16_t> ids;
  bool operator==(const LayerGroupIds&) const = default;
};
struct Thumbnail { std::span<const std::uint8_t> bytes; };
struct GlobalAngle { std::uint32_t value; bool operator==(const GlobalAngle&) const = default; };
struct IccProfile { std::span<const std::uint8_t> bytes; };
struct GlobalAltitude { std::uint32_t value; bool operator==(const GlobalAltitude&) const = default; };
struct Exif { std::span<const std::uint8_t> bytes; };
struct Xmp { std::span<const std::uint8_t> bytes; };

using ResourceData = std::variant<ResolutionInfo, LayerState, LayerGroupIds, Thumbnail, GlobalAngle,
                                  IccProfile, GlobalAltitude, VersionInfo, Exif, Xmp>;

struct ImageResource {
  using Key = std::array<std::uint8_t, 4>;

  Key signature = {'8', 'B', 'I', 'M'};  // or "MeSa", "AgHg", "PHUT", "DCSR", kept
  std::uint16_t id = 0;
  std::vector<std::uint8_t> name;  // the Pascal string's bytes, undecoded
  std::vector<std::uint8_t> data;  // without the pad byte

  // One record at the reader's position, in its byte order.
  static PsdResult<ImageResource> read(io::Reader& r);
  // Appends the record big-endian with the pad byte of an odd length.
  PsdResult<void> write(io::Bytes& out) const;
  // None for ids not decoded here; the value borrows this record.
  PsdResult<std::optional<ResourceData>> parsed() const;

  bool operator==(const ImageResource&) const = default;
};

// The u32 section length and every record inside it; the first failing
// record fails the section. The reader ends after the section.
PsdResult<std::vector<ImageResource>> read_section(io::Reader& r);

// Resource 1057 of a file this program writes: version 1, the flag, our
// name as writer and reader, file version 1.
ImageResource version_info_resource(bool has_real_merged_data);

}  // namespace marblewick_psd::resources
