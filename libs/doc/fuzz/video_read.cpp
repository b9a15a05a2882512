// Reading a stack mode, a video source and a timeline from arbitrary text:
// each reader gives a record or an error, never crashes, and a record
// without non-finite numbers comes back equal through both text layouts and
// the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/mode.hpp"
#include "libs/doc/video.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

namespace json = marblewick_base::json;

template <typename T>
void exercise(const nlohmann::json& tree) {
  const auto value = json::read<T>(tree);
  if (value) marblewick_testing::json::check_round_trips(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace mode = marblewick_doc::mode;
  namespace video = marblewick_doc::video;
  const auto tree = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tree) return 0;

  exercise<mode::StackMode>(*tree);
  exercise<video::VideoSource>(*tree);
  exercise<video::Timeline>(*tree);
  return 0;
}
