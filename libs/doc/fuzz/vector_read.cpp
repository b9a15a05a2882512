// Reading vector records from arbitrary text: each must give a record or an
// error, never crash, and a record whose numbers are all finite must come
// back equal through both text layouts and the value tree.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/vector.hpp"
#include "libs/testing/json/fuzz_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

namespace json = marblewick_base::json;
namespace vector = marblewick_doc::vector;

template <typename T>
void check_round_trip(const nlohmann::json& tree) {
  const auto read = json::read<T>(tree);
  if (read) marblewick_testing::json::check_round_trips(*read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto tree = json::parse(text);
  if (!tree) return 0;
  check_round_trip<vector::Path>(*tree);
  check_round_trip<vector::VectorMask>(*tree);
  check_round_trip<vector::ClippingPath>(*tree);
  return 0;
}
