#include "libs/doc/video.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <type_traits>

namespace marblewick_doc::video {

bool operator==(const VideoData& a, const VideoData& b) {
  const bool same_originals =
      a.original_frames.has_value() == b.original_frames.has_value() &&
      (!a.original_frames || a.original_frames->size() == b.original_frames->size());
  return a.frames.size() == b.frames.size() && same_originals && a.source == b.source &&
         a.fps == b.fps && a.show_altered == b.show_altered;
}

// ---- JSON entry points ----

namespace json = marblewick_base::json;

static_assert(std::is_same_v<Number, json::Number>);

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  return json::read<T>(node);
}

template <JsonForm T>
nlohmann::json serialize(const T& value) {
  return json::to_value(value);
}

template <JsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <JsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const Number& number) { return visit(path, number); });
}

#define MW_VIDEO_JSON_ENTRY_POINTS(T)                                           \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, NumberVisit)

MW_VIDEO_JSON_ENTRY_POINTS(VideoSource);
MW_VIDEO_JSON_ENTRY_POINTS(Timeline);

}  // namespace marblewick_doc::video
