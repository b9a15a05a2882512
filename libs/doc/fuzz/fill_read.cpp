// Reading a fill (and generator parameters on their own) from arbitrary
// text: a record or an error, never a crash; a fill with only finite numbers
// comes back equal through both text layouts and the value tree, and
// re-expressing it in any colour mode keeps its variant. The text also
// serves as a pattern name for display_name and find.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/fill.hpp"
#include "libs/doc/pattern.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::check_round_trips;
using marblewick_testing::json::fuzz_check;

void exercise_fill(const nlohmann::json& tree) {
  namespace doc = marblewick_doc;
  const auto fill = json::read<doc::Fill>(tree);
  if (!fill) return;
  for (int mode = 0; mode < 8; ++mode) {
    const doc::Fill converted = fill->in_mode(static_cast<marblewick_color::ColorMode>(mode));
    fuzz_check(converted.value.index() == fill->value.index());
  }
  check_round_trips(*fill);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pattern = marblewick_doc::pattern;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string_view shown = pattern::display_name(text);
  fuzz_check(shown.data() >= text.data() && shown.data() + shown.size() <= text.data() + text.size());
  if (size <= 64) {
    std::vector<pattern::Pattern> list;
    list.push_back(pattern::Pattern{"", std::string(text), 0, 0,
                                    marblewick_raster::Surface::new_(marblewick_color::PixelFormat{})});
    fuzz_check(text.empty() || pattern::find(list, "", text) == &list[0]);
  }

  const auto tree = json::parse(text);
  if (!tree) return 0;
  exercise_fill(*tree);
  (void)json::read<zelvo_generators::Parameters>(*tree);
  return 0;
}
