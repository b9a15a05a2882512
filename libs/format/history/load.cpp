// Loading an editable-history archive: the directory checked against the
// limits before anything is decompressed, the index read and checked, the
// archive required to hold exactly the entries the index names; then every
// state rebuilt through one loader over one fetch, so that states share
// the tiles and blobs they had in common.

#include "libs/format/history.hpp"
#include "libs/format/history/preflight.hpp"

#include <fmt/format.h>

#include <set>

namespace marblewick_format::history {
namespace {

namespace archive = zelvo_zovov_history::archive;

// Every entry is an expected name, met once; then none is missing.
std::expected<void, FormatError> check_entries(const zip::ZipReader& reader,
                                               const archive::HistoryIndex& index) {
  std::set<std::string, std::less<>> expected = {"manifest.json",
                                                 std::string(archive::kIndexEntry)};
  for (const auto& state : index.states) expected.insert(state.manifest);
  for (const auto& object : index.objects) expected.insert(object.path);
  std::set<std::string, std::less<>> met;
  for (const auto& entry : reader.entries()) {
    if (!expected.contains(entry.name) || !met.insert(entry.name).second) {
      return std::unexpected(FormatError::corrupt(
          fmt::format("unexpected or duplicate history entry `{}`", entry.name)));
    }
  }
  if (met.size() < expected.size()) {
    for (const auto& name : expected) {
      if (!met.contains(name)) {
        return std::unexpected(FormatError::corrupt(fmt::format("missing `{}`", name)));
      }
    }
  }
  return {};
}

}  // namespace

std::expected<HistoryArchive, FormatError> load_history_from_bytes(
    std::span<const std::uint8_t> bytes, const HistoryLoadLimits& limits) {
  const ArchiveLimits& archive_limits = limits.archive;
  if (bytes.size() > archive_limits.max_archive_bytes) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("history archive exceeds {} bytes", archive_limits.max_archive_bytes)));
  }
  if (auto checked = preflight_zip(bytes, archive_limits); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  auto reader = zip::ZipReader::open(bytes);
  if (!reader) return std::unexpected(std::move(reader.error()));
  auto index_bytes = reader->read_by_name(archive::kIndexEntry, archive_limits.max_index_bytes);
  if (!index_bytes) return std::unexpected(std::move(index_bytes.error()));
  auto index = archive::read_index(
      {reinterpret_cast<const char*>(index_bytes->data()), index_bytes->size()});
  if (!index) return std::unexpected(FormatError::json(std::move(index.error())));
  if (auto valid = index->validate(archive_limits); !valid) {
    return std::unexpected(schema_error(valid.error()));
  }
  if (auto entries = check_entries(*reader, *index); !entries) {
    return std::unexpected(std::move(entries.error()));
  }
  // The states are rebuilt by the manifest-to-document loader, which this
  // build does not have yet.
  return std::unexpected(FormatError::unsupported("not built yet"));
}

}  // namespace marblewick_format::history
