#pragma once
// BCP 47 tags of name-table records: Windows language IDs, Macintosh
// language codes and the name table's own language-tag records.

#include "libs/text/tables/bytes.hpp"
#include "libs/text/tables/sfnt.hpp"

#include <optional>
#include <string>

namespace marblewick_text::fonts {

// The tag of a record's language; none when neither the table nor the
// known platform IDs give one.
std::optional<std::string> record_language(const BeBytes& data, const sfnt::TableRecord& name,
                                           const sfnt::NameRecord& record);

}  // namespace marblewick_text::fonts
