// Reading a stack mode, a video source and a timeline from arbitrary text:
// each reader gives a record or an error, never crashes, and a record
// without non-finite numbers comes back equal through both text layouts and
// the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/mode.hpp"
#include "libs/doc/video.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace json = marblewick_base::json;

void check(bool ok) {
  if (!ok) std::abort();
}

template <typename T>
void exercise(const nlohmann::json& tree, bool finite) {
  const auto value = json::read<T>(tree);
  if (!value || !finite) return;
  for (const json::Layout layout : {json::Layout::Compact, json::Layout::Pretty}) {
    const auto back = json::read_text<T>(json::to_text(*value, layout));
    check(back && *back == *value);
  }
  const auto back = json::read<T>(json::to_value(*value));
  check(back && *back == *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace mode = marblewick_doc::mode;
  namespace video = marblewick_doc::video;
  const auto tree = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tree) return 0;

  exercise<mode::StackMode>(*tree, true);
  exercise<video::VideoSource>(*tree, true);
  const auto timeline = json::read<video::Timeline>(*tree);
  exercise<video::Timeline>(*tree, timeline && std::isfinite(timeline->fps));
  return 0;
}
