#include "libs/format/store.hpp"

#include "libs/doc/document.hpp"

namespace marblewick_format::store {

std::expected<marblewick_doc::Document, FormatError> load(ByteSource&, const LoadLimits&) {
  return std::unexpected(FormatError::unsupported("not built yet"));
}

}  // namespace marblewick_format::store
