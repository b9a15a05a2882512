#include "libs/format/store.hpp"

#include "libs/format/store/caches.hpp"

namespace marblewick_format::store {

MwickWriter::MwickWriter() : caches_(std::make_unique<Caches>()) {}
MwickWriter::~MwickWriter() = default;
MwickWriter::MwickWriter(MwickWriter&&) noexcept = default;
MwickWriter& MwickWriter::operator=(MwickWriter&&) noexcept = default;

void MwickWriter::set_compressed_cache_budget(std::uint64_t bytes) {
  caches_->compressed.budget = bytes;
  caches_->compressed.entries.clear();
}

std::expected<Prepared, FormatError> MwickWriter::prepare(const marblewick_doc::Document&, bool,
                                                          bool) {
  return std::unexpected(FormatError::unsupported("not built yet"));
}


}  // namespace marblewick_format::store
