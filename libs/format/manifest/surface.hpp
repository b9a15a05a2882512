#pragma once
// Pixels in the manifest: a surface's pixel format, its default pixel as
// hexadecimal bytes and one reference per stored 256 x 256 tile. The tile
// bytes live beside the manifest under their content hash ("tiles/{}.zst"),
// so a tile shared by several surfaces or saves is stored once.

#include "libs/base/json/fields.hpp"
#include "libs/color/color.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_format::manifest {

struct TileRef {
  std::int32_t tx = 0;  // columns tx*256 .. tx*256+255
  std::int32_t ty = 0;  // rows ty*256 .. ty*256+255
  std::string hash;     // BLAKE3 of the tile bytes, 64 lowercase hex digits

  bool operator==(const TileRef&) const = default;

  static constexpr std::string_view json_name = "TileRef";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("tx", &TileRef::tx),
        json::required("ty", &TileRef::ty),
        json::required("hash", &TileRef::hash),
    };
  }
};

struct SurfaceM {
  marblewick_color::PixelFormat format;
  // The default pixel's bytes (samples little-endian, alpha last) as hex.
  std::string default_pixel;
  // Ascending column, then row.
  std::vector<TileRef> tiles;

  bool operator==(const SurfaceM&) const = default;

  static constexpr std::string_view json_name = "SurfaceM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("format", &SurfaceM::format),
        json::required("default", &SurfaceM::default_pixel),
        json::required("tiles", &SurfaceM::tiles),
    };
  }
};

}  // namespace marblewick_format::manifest
