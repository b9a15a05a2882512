#include "libs/format/store/load_fetch.hpp"

#include "libs/format/store/compress.hpp"
#include "libs/format/store/objects.hpp"

#include <limits>
#include <memory>

#include <fmt/format.h>

namespace marblewick_format::store {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

std::expected<void, FormatError> check_content(std::span<const std::uint8_t> bytes,
                                               std::string_view hash, std::string_view name) {
  if (hash_bytes(bytes) != hash) {
    return std::unexpected(
        FormatError::corrupt(fmt::format("{}: content does not match its hash", name)));
  }
  return {};
}

}  // namespace

std::expected<void, FormatError> LoadFetch::expand_by(std::uint64_t bytes) {
  expanded_ = saturating_add(expanded_, bytes);
  if (expanded_ > limits_.max_expanded_bytes) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("bundle expands beyond {} bytes", limits_.max_expanded_bytes)));
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, FormatError> LoadFetch::tile(std::string_view hash,
                                                                      std::uint64_t length) {
  if (!is_hash_text(hash)) {
    return std::unexpected(FormatError::corrupt(fmt::format("invalid tile hash `{}`", hash)));
  }
  if (auto ok = expand_by(length); !ok) return std::unexpected(std::move(ok.error()));
  const std::string name = tile_entry_name(hash);
  // A frame never needs much more room than its content.
  const std::uint64_t stored_max = saturating_add(saturating_add(length, length / 8), 4096);
  auto stored = source_.get(name, stored_max);
  if (!stored) return std::unexpected(std::move(stored.error()));
  auto bytes = decompress_bounded(*stored, length, DecodeBound::Exact, length, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (auto ok = check_content(*bytes, hash, name); !ok) return std::unexpected(std::move(ok.error()));
  return bytes;
}

std::expected<SharedBytes, FormatError> LoadFetch::blob(std::string_view hash) {
  if (auto known = blobs_.find(std::string(hash)); known != blobs_.end()) return known->second;
  if (!is_hash_text(hash)) {
    return std::unexpected(FormatError::corrupt(fmt::format("invalid blob hash `{}`", hash)));
  }
  const std::string name = blob_entry_name(hash);
  auto stored = source_.get(name, limits_.max_entry_bytes);
  if (!stored) return std::unexpected(std::move(stored.error()));
  auto bytes = decompress_bounded(*stored, limits_.max_entry_bytes, DecodeBound::AtMost, 0, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  stored->clear();
  stored->shrink_to_fit();
  if (auto ok = expand_by(bytes->size()); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = check_content(*bytes, hash, name); !ok) return std::unexpected(std::move(ok.error()));
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  blobs_.emplace(std::string(hash), shared);
  return shared;
}

}  // namespace marblewick_format::store
