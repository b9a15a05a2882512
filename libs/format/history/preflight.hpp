#pragma once
// The pieces of a history load: the directory check that runs before
// anything is decompressed, the object fetch of the state loader, and the
// source of one state's manifest.

#include "libs/format/convert/sink.hpp"
#include "libs/format/history.hpp"
#include "libs/format/store.hpp"
#include "libs/format/zip.hpp"

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <unordered_map>

namespace marblewick_format::history {

// Checks the central directory's declared entries against the limits:
// count, name length and encoding, methods, each entry's size by its kind,
// and the sum of the sizes. Reads nothing but the directory.
std::expected<void, FormatError> preflight_zip(std::span<const std::uint8_t> bytes,
                                               const ArchiveLimits& limits);

// Fetches a state's tiles and blobs from the archive by hash, each checked
// against its index record, its name and the decoded budget; blobs are
// shared between states by hash.
class HistoryFetch final : public convert::Fetch {
 public:
  HistoryFetch(const zip::ZipReader& reader,
               const zelvo_zovov_history::archive::HistoryIndex& index,
               const HistoryLoadLimits& limits);

  std::expected<std::vector<std::uint8_t>, FormatError> tile(std::string_view hash,
                                                             std::uint64_t length) override;
  std::expected<convert::SharedBytes, FormatError> blob(std::string_view hash) override;

  // Distinct object names fetched so far.
  std::size_t used() const { return used_.size(); }

 private:
  std::expected<std::vector<std::uint8_t>, FormatError> fetch(const std::string& name,
                                                              std::uint64_t requested);

  const zip::ZipReader& reader_;
  std::unordered_map<std::string, zelvo_zovov_history::archive::HistoryObject> records_;
  std::set<std::string> used_;
  std::unordered_map<std::string, convert::SharedBytes> blobs_;
  std::uint64_t restored_ = 0;
  ArchiveLimits limits_;
  std::uint64_t blob_request_;
};

// One state's entries: "manifest.json" stands for the state's manifest.
class StateSource final : public store::ByteSource {
 public:
  StateSource(const zip::ZipReader& reader, std::string manifest)
      : reader_(reader), manifest_(std::move(manifest)) {}
  std::expected<std::vector<std::uint8_t>, FormatError> get(std::string_view name,
                                                            std::uint64_t max) override;

 private:
  const zip::ZipReader& reader_;
  std::string manifest_;
};

}  // namespace marblewick_format::history
