#pragma once
// The frames of a video layer with where they came from, and a document's
// frame timeline. The video commands give these fields their meaning and
// bound their values; the records only hold them.
//
// VideoData has no JSON form of its own (the native manifest stores its
// frames as surfaces and maps the other fields one by one); VideoSource and
// Timeline read and write through the base record layer.

#include "libs/base/function_ref.hpp"
#include "libs/base/json/fields.hpp"
#include "libs/raster/surface.hpp"

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_base::json {
class TextWriter;
enum class Layout;
}  // namespace marblewick_base::json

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

// ---- JSON entry points ----
//
// Through the base record layer:
//
//   deserialize<T>(node)        reads from one node of a value tree; the
//                               error is the text of the first failure.
//   serialize(value)            the value tree: keys in byte order.
//   serialize(writer, value)    streams text in field order.
//   to_text(value, layout)      the text writer into a string.
//   walk_numbers(value, visit)  every number in written order with its key
//                               path ("fps"), for the native manifest's
//                               finite check.

template <typename T>
concept JsonForm = std::same_as<T, VideoSource> || std::same_as<T, Timeline>;

// A number as a record holds it (the base layer's walker hands over the same).
using Number = std::variant<float, double, std::int64_t, std::uint64_t>;
// Returns a text to stop the walk with, or nothing to go on.
using NumberVisit = marblewick_base::FunctionRef<std::optional<std::string>(std::string_view path,
                                                                            const Number& number)>;

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node);

template <JsonForm T>
nlohmann::json serialize(const T& value);

template <JsonForm T>
void serialize(marblewick_base::json::TextWriter& writer, const T& value);

template <JsonForm T>
std::string to_text(const T& value, marblewick_base::json::Layout layout);

// The first text `visit` returned, or nothing when it never stopped.
template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit);

}  // namespace marblewick_doc::video
