#include "libs/format/store.hpp"

namespace marblewick_format::store {

std::expected<std::vector<std::uint8_t>, FormatError> DirSource::get(std::string_view,
                                                                     std::uint64_t) {
  return std::unexpected(FormatError::unsupported("not built yet"));
}

}  // namespace marblewick_format::store
