#include "libs/format/store.hpp"

#include "libs/base/json/entry.hpp"
#include "libs/doc/document.hpp"
#include "libs/format/convert/save.hpp"
#include "libs/format/finite.hpp"
#include "libs/format/manifest/document.hpp"
#include "libs/format/store/caches.hpp"
#include "libs/format/store/prepare.hpp"

#include <exception>

#include <fmt/format.h>

namespace marblewick_format::store {
MwickWriter::MwickWriter() : caches_(std::make_unique<Caches>()) {}
MwickWriter::~MwickWriter() = default;
MwickWriter::MwickWriter(MwickWriter&&) noexcept = default;
MwickWriter& MwickWriter::operator=(MwickWriter&&) noexcept = default;

void MwickWriter::set_compressed_cache_budget(std::uint64_t bytes) {
  caches_->compressed.budget = bytes;
  caches_->compressed.entries.clear();
}

std::expected<Prepared, FormatError> MwickWriter::prepare(const marblewick_doc::Document& document,
                                                          bool thumbnail_present,
                                                          bool composite_present) {
  // Before anything is hashed.
  if (auto ok = convert::check_nesting::check(document); !ok) return std::unexpected(ok.error());
  const auto build = [&](convert::Sink& sink) { return convert::document_m(document, sink); };
  const auto finish = [&](manifest::DocM record) -> std::expected<std::string, FormatError> {
    manifest::Manifest root;
    root.document = std::move(record);
    if (thumbnail_present) root.thumbnail = std::string(manifest::kThumbnailEntry);
    if (composite_present) root.composite = std::string(manifest::kCompositeEntry);
    if (auto finite = finite::check(root); !finite) {
      return std::unexpected(finite::save_error(finite.error()));
    }
    try {
      return marblewick_base::json::to_text(root);
    } catch (const std::exception& e) {
      return std::unexpected(FormatError::json(e.what()));
    }
  };
  return prepare_with(caches_->tiles, caches_->blobs, build, finish);
}

}  // namespace marblewick_format::store
