#pragma once
// The fetcher of one native load: every tile and blob is read from the
// source under a bound, decoded under a bound, and hashed again against its
// name. Blobs are kept by hash for the load, so a blob that several records
// name is read once and shared.

#include "libs/format/convert/sink.hpp"
#include "libs/format/store.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace marblewick_format::store {

class LoadFetch final : public convert::Fetch {
 public:
  LoadFetch(ByteSource& source, const LoadLimits& limits) : source_(source), limits_(limits) {}

  // Errors: Corrupt "invalid tile hash `{}`", LimitExceeded "bundle expands
  // beyond {} bytes" (counted before anything is read), the source's and the
  // decoder's errors, Corrupt "{}: content does not match its hash".
  std::expected<std::vector<std::uint8_t>, FormatError> tile(std::string_view hash,
                                                             std::uint64_t length) override;
  // The same for blobs ("invalid blob hash `{}`"), the decoded length
  // counted after decoding.
  std::expected<SharedBytes, FormatError> blob(std::string_view hash) override;

  // Decoded blob bytes and declared tile bytes so far.
  std::uint64_t expanded() const noexcept { return expanded_; }

 private:
  std::expected<void, FormatError> expand_by(std::uint64_t bytes);

  ByteSource& source_;
  LoadLimits limits_;
  std::uint64_t expanded_ = 0;
  std::unordered_map<std::string, SharedBytes> blobs_;
};

}  // namespace marblewick_format::store
