// Loading arbitrary bytes as an editable-history archive: every input gives
// an archive or an error, never a crash, a read out of bounds or an
// allocation past the limits. Small limits keep hostile sizes cheap; an
// index that reads must survive its own check and write back to a text
// that reads to the same index.

#include "libs/format/history.hpp"
#include "libs/format/zip.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

namespace archive = zelvo_zovov_history::archive;

void check(bool ok) {
  if (!ok) std::abort();
}

marblewick_format::history::HistoryLoadLimits small_limits() {
  marblewick_format::history::HistoryLoadLimits limits;
  limits.archive.max_archive_bytes = 1 << 20;
  limits.archive.max_index_bytes = 1 << 16;
  limits.archive.max_states = 16;
  limits.archive.max_objects = 64;
  limits.archive.max_manifest_bytes = 1 << 16;
  limits.archive.max_manifests_bytes = 1 << 18;
  limits.archive.max_object_bytes = 1 << 18;
  limits.archive.max_decoded_bytes = 1 << 20;
  limits.load.max_expanded_bytes = 1 << 20;
  return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  static const auto limits = small_limits();
  (void)marblewick_format::history::load_history_from_bytes(bytes, limits);
  (void)marblewick_format::history::is_history(bytes);

  const auto reader = marblewick_format::zip::ZipReader::open(bytes);
  if (!reader) return 0;
  const auto text = reader->read_by_name(archive::kIndexEntry, limits.archive.max_index_bytes);
  if (!text) return 0;
  const auto index =
      archive::read_index({reinterpret_cast<const char*>(text->data()), text->size()});
  if (!index) return 0;
  (void)index->validate(limits.archive);
  const auto again = archive::read_index(archive::index_text(*index));
  check(again.has_value() && *again == *index);
  return 0;
}
