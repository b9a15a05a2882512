#pragma once
// A saved path in the manifest: its name, its geometry in the path's own
// JSON form, and the raw PSD path data it was read from as a blob.

#include "libs/base/json/fields.hpp"
#include "libs/doc/vector.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace marblewick_format::manifest {

struct NamedPathM {
  std::string name;
  marblewick_doc::vector::Path path;
  std::optional<std::string> psd_raw;  // blob hash; none when there is no raw data

  bool operator==(const NamedPathM&) const = default;

  static constexpr std::string_view json_name = "NamedPathM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("name", &NamedPathM::name),
        json::required("path", &NamedPathM::path),
        json::optional("psd_raw", &NamedPathM::psd_raw),
    };
  }
};

}  // namespace marblewick_format::manifest
