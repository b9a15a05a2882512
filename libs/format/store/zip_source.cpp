#include "libs/format/store.hpp"

namespace marblewick_format::store {

std::expected<std::vector<std::uint8_t>, FormatError> ZipSource::get(std::string_view name,
                                                                     std::uint64_t max) {
  return reader_.read_by_name(name, max);
}

}  // namespace marblewick_format::store
