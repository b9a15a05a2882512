// Reading a stack mode, a video source and a timeline from arbitrary text:
// each reader gives a record or an error, never crashes, and a record
// without non-finite numbers comes back equal through both text layouts and
// the value tree.

#include "libs/base/json/parse.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/mode.hpp"
#include "libs/doc/video.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using marblewick_base::json::Layout;

void check(bool ok) {
  if (!ok) std::abort();
}

template <typename T, typename Read, typename Serialize, typename ToText>
void exercise(const nlohmann::json& tree, Read read, Serialize serialize, ToText to_text, bool finite) {
  const auto value = read(tree);
  if (!value || !finite) return;
  for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
    const auto again = marblewick_base::json::parse(to_text(*value, layout));
    check(again.has_value());
    const auto back = read(*again);
    check(back && *back == *value);
  }
  const auto back = read(serialize(*value));
  check(back && *back == *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace mode = marblewick_doc::mode;
  namespace video = marblewick_doc::video;
  const auto tree = marblewick_base::json::parse(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tree) return 0;

  exercise<mode::StackMode>(
      *tree, [](const nlohmann::json& t) { return mode::deserialize<mode::StackMode>(t); },
      [](const mode::StackMode& v) { return mode::serialize(v); },
      [](const mode::StackMode& v, Layout l) { return mode::to_text(v, l); }, true);
  exercise<video::VideoSource>(
      *tree, [](const nlohmann::json& t) { return video::deserialize<video::VideoSource>(t); },
      [](const video::VideoSource& v) { return video::serialize(v); },
      [](const video::VideoSource& v, Layout l) { return video::to_text(v, l); }, true);

  const auto timeline = video::deserialize<video::Timeline>(*tree);
  exercise<video::Timeline>(
      *tree, [](const nlohmann::json& t) { return video::deserialize<video::Timeline>(t); },
      [](const video::Timeline& v) { return video::serialize(v); },
      [](const video::Timeline& v, Layout l) { return video::to_text(v, l); },
      timeline && std::isfinite(timeline->fps));
  return 0;
}
