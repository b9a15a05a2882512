#pragma once
// The frames of a video layer with where they came from, and a document's
// frame timeline. The video commands give these fields their meaning and
// bound their values; the records only hold them.
//
// VideoData has no JSON form of its own (the native manifest stores its
// frames as surfaces and maps the other fields one by one); VideoSource and
// Timeline read and write through the base record layer.

#include "libs/base/json/fields.hpp"
#include "libs/raster/surface.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_doc::video {

// An empty layer made by New Blank Video Layer.
struct BlankSource {
  static constexpr std::string_view json_variant = "Blank";
  bool operator==(const BlankSource&) const = default;
};

// Footage loaded from a file (New Video Layer from File, Replace Footage).
struct FileSource {
  std::string path;  // compared byte for byte

  bool operator==(const FileSource&) const = default;

  static constexpr std::string_view json_variant = "File";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("path", &FileSource::path)};
  }
};

// JSON: "Blank" (or {"Blank": null}), {"File": {"path": "..."}}.
using VideoSource = std::variant<BlankSource, FileSource>;

struct VideoData {
  // First frame first. Copies share the frames' tiles.
  std::vector<marblewick_raster::Surface> frames;
  // The frames as loaded, kept for Restore Frame and Restore All Frames;
  // none when they are not kept.
  std::optional<std::vector<marblewick_raster::Surface>> original_frames;
  VideoSource source;
  float fps = 0.0f;  // frames per second of the footage
  bool show_altered = false;

  // Cheap on purpose: frame and original-frame counts, sources, fps (a NaN
  // never equals) and show_altered. Pixels are not compared; callers that
  // need that compare the frames themselves.
  friend bool operator==(const VideoData& a, const VideoData& b);
};

// Counts and positions are in frames.
struct Timeline {
  float fps = 0.0f;
  std::uint64_t duration = 0;
  std::uint64_t current = 0;
  std::uint64_t work_start = 0;  // first frame of the work area
  std::uint64_t work_end = 0;    // end frame of the work area

  bool operator==(const Timeline&) const = default;

  static constexpr std::string_view json_name = "Timeline";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("fps", &Timeline::fps),
        json::required("duration", &Timeline::duration),
        json::required("current", &Timeline::current),
        json::with_default("work_start", &Timeline::work_start),
        json::required("work_end", &Timeline::work_end),
    };
  }
};

}  // namespace marblewick_doc::video
