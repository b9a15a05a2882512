#pragma once
// The root of manifest.json and the document record. Pixels and large byte
// strings are not here: surfaces name their tiles and records name their
// blobs by content hash. Document parts that need no record of the
// manifest's own (guides, light, paths, colour table, duotone, variables,
// timeline, encoding, measurement, notes, text styles, slices) keep their
// own JSON forms.

#include "libs/base/json/fields.hpp"
#include "libs/color/color.hpp"
#include "libs/doc/analysis.hpp"
#include "libs/doc/effects/contour.hpp"
#include "libs/doc/guides.hpp"
#include "libs/doc/metadata.hpp"
#include "libs/doc/mode.hpp"
#include "libs/doc/slices.hpp"
#include "libs/doc/text_styles.hpp"
#include "libs/doc/variables.hpp"
#include "libs/doc/vector.hpp"
#include "libs/doc/video.hpp"
#include "libs/format/lib.hpp"
#include "libs/format/manifest/channel.hpp"
#include "libs/format/manifest/comps.hpp"
#include "libs/format/manifest/layer.hpp"
#include "libs/format/manifest/metadata.hpp"
#include "libs/format/manifest/path.hpp"
#include "libs/format/manifest/pattern.hpp"
#include "libs/format/manifest/surface.hpp"
#include "libs/geom/size.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_format::manifest {

struct DocM {
  std::uint64_t id = 0;
  std::string name;
  marblewick_geom::Size size;
  float resolution_dpi = 72.0f;
  marblewick_color::ColorMode mode = marblewick_color::ColorMode::Rgb;
  marblewick_color::SampleType depth = marblewick_color::SampleType::U8;
  std::optional<std::string> icc_profile;  // blob hash
  std::vector<LayerM> layers;              // bottom first
  std::vector<ChannelM> channels;
  marblewick_doc::Guides guides;
  std::pair<double, double> ruler_origin{0.0, 0.0};
  std::optional<SurfaceM> selection;  // none: nothing selected
  MetadataM metadata;
  marblewick_doc::effects::GlobalLight global_light;
  std::vector<NamedPathM> paths;
  std::optional<marblewick_doc::vector::Path> work_path;
  std::optional<marblewick_doc::vector::ClippingPath> clipping_path;
  std::optional<ChannelM> quick_mask;
  bool quick_mask_unselected = false;  // written only when true
  std::vector<PatternM> patterns;
  std::optional<marblewick_doc::mode::ColorTable> color_table;
  std::optional<marblewick_doc::mode::Duotone> duotone;
  std::vector<LayerCompM> layer_comps;  // panel order
  std::optional<std::uint32_t> last_applied_comp;
  std::optional<LayerCompM> last_document_state;
  marblewick_doc::variables::Variables variables;
  std::optional<marblewick_doc::video::Timeline> timeline;
  marblewick_doc::FileEncoding file_encoding;  // written only when a setting is set
  marblewick_doc::analysis::Measurement measurement;
  std::vector<marblewick_doc::analysis::Note> notes;
  marblewick_doc::text_styles::TextStyles text_styles;
  marblewick_doc::slices::Slices slices;  // written only when it holds a slice

  bool operator==(const DocM&) const = default;

  static constexpr std::string_view json_name = "DocM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    constexpr auto is_false = [](bool flag) { return !flag; };
    constexpr auto unset = [](const marblewick_doc::FileEncoding& e) {
      return !e.jpeg_quality && !e.webp_lossless && !e.webp_quality && !e.png_stereo;
    };
    constexpr auto no_slice = [](const marblewick_doc::slices::Slices& s) { return s.list.empty(); };
    return json::Fields{
        json::required("id", &DocM::id),
        json::required("name", &DocM::name),
        json::required("size", &DocM::size),
        json::required("resolution_dpi", &DocM::resolution_dpi),
        json::required("mode", &DocM::mode),
        json::required("depth", &DocM::depth),
        json::optional("icc_profile", &DocM::icc_profile),
        json::required("layers", &DocM::layers),
        json::required("channels", &DocM::channels),
        json::required("guides", &DocM::guides),
        json::with_default("ruler_origin", &DocM::ruler_origin, std::pair{0.0, 0.0}),
        json::optional("selection", &DocM::selection),
        json::required("metadata", &DocM::metadata),
        json::required("global_light", &DocM::global_light),
        json::with_default("paths", &DocM::paths),
        json::optional("work_path", &DocM::work_path),
        json::optional("clipping_path", &DocM::clipping_path),
        json::optional("quick_mask", &DocM::quick_mask),
        json::with_default("quick_mask_unselected", &DocM::quick_mask_unselected, false)
            .skip_when(is_false),
        json::with_default("patterns", &DocM::patterns),
        json::optional("color_table", &DocM::color_table),
        json::optional("duotone", &DocM::duotone),
        json::with_default("layer_comps", &DocM::layer_comps),
        json::optional("last_applied_comp", &DocM::last_applied_comp),
        json::optional("last_document_state", &DocM::last_document_state),
        json::with_default("variables", &DocM::variables),
        json::optional("timeline", &DocM::timeline),
        json::with_default("file_encoding", &DocM::file_encoding).skip_when(unset),
        json::with_default("measurement", &DocM::measurement),
        json::with_default("notes", &DocM::notes),
        json::with_default("text_styles", &DocM::text_styles),
        json::with_default("slices", &DocM::slices).skip_when(no_slice),
    };
  }
};

// The manifest schema this build writes and reads up to.
inline constexpr std::uint32_t kFormatVersion = 1;
// The writing module's name and version, read but never interpreted.
inline constexpr std::string_view kGenerator = "marblewick-format 0.15.1";
// Bundle entries of the two preview images.
inline constexpr std::string_view kThumbnailEntry = "thumb.png";
inline constexpr std::string_view kCompositeEntry = "composite/preview.png";

struct Manifest {
  std::uint32_t format_version = kFormatVersion;
  std::string generator{kGenerator};
  DocM document;
  std::optional<std::string> thumbnail;  // kThumbnailEntry when the bundle holds one
  std::optional<std::string> composite;  // kCompositeEntry when the bundle holds one

  bool operator==(const Manifest&) const = default;

  static constexpr std::string_view json_name = "Manifest";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("format_version", &Manifest::format_version),
        json::required("generator", &Manifest::generator),
        json::required("document", &Manifest::document),
        json::optional("thumbnail", &Manifest::thumbnail),
        json::optional("composite", &Manifest::composite),
    };
  }
};

// The root's "format_version" checked in the parsed tree before any record
// is read: Corrupt "manifest has no format_version" when the root is not an
// object or the value is missing or not a non-negative integer (1.0 with its
// decimal point included); Corrupt "format_version out of range" from 2^32;
// Corrupt "format_version 0 is invalid"; TooNew (found, kFormatVersion) from
// 2 on.
std::expected<void, FormatError> check_format_version(const nlohmann::json& root);

}  // namespace marblewick_format::manifest
