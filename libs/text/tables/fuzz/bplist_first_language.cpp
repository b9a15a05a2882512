// Arbitrary bytes as a binary property list. The reader must answer without
// reading outside the data (the sanitizers watch), and an answer is never an
// empty text and always valid UTF-8.

#include "libs/text/tables/cjk.hpp"

#include "libs/base/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto language = marblewick_text::cjk::bplist_first_language(std::span(data, size));
  if (language && (language->empty() || !marblewick_base::is_utf8(*language))) std::abort();
  return 0;
}
