#pragma once
// Definitions of the entry points declared in entry.hpp, for the .cpp file
// that owns a type with a JSON form. It brings in nlohmann and the layer's
// templates. Use the macro once per type, at global namespace scope, with the
// type's full name:
//
//   MW_JSON_ENTRY_POINTS(marblewick_doc::effects::Shadow);

#include "libs/base/json/entry.hpp"
#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#define MW_JSON_ENTRY_POINTS(...)                                                               \
  template std::expected<__VA_ARGS__, std::string> marblewick_base::json::read<__VA_ARGS__>(   \
      const nlohmann::json&);                                                                   \
  template std::expected<__VA_ARGS__, std::string> marblewick_base::json::read<__VA_ARGS__>(   \
      const nlohmann::json&, marblewick_base::json::ReadMode);                                  \
  template std::expected<__VA_ARGS__, std::string>                                              \
  marblewick_base::json::read_text<__VA_ARGS__>(std::string_view);                              \
  template std::expected<__VA_ARGS__, std::string>                                              \
  marblewick_base::json::read_text_refusing_duplicates<__VA_ARGS__>(std::string_view);          \
  template nlohmann::json marblewick_base::json::to_value<__VA_ARGS__>(const __VA_ARGS__&);     \
  template void marblewick_base::json::write_into<__VA_ARGS__>(marblewick_base::json::TextWriter&, \
                                                               const __VA_ARGS__&);             \
  template std::string marblewick_base::json::to_text<__VA_ARGS__>(const __VA_ARGS__&,         \
                                                                   marblewick_base::json::Layout); \
  template std::optional<std::string> marblewick_base::json::walk_numbers<__VA_ARGS__>(         \
      const __VA_ARGS__&, marblewick_base::json::NumberVisit)
