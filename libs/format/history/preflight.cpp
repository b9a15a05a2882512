#include "libs/format/history/preflight.hpp"

#include "libs/base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace marblewick_format::history {
namespace {

namespace archive = zelvo_zovov_history::archive;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint64_t kEndBytes = 22;
constexpr std::uint64_t kEntryBytes = 46;
// The end record and the longest comment.
constexpr std::uint64_t kEndSearch = 65557;
constexpr std::uint64_t kMaxNameBytes = 96;

FormatError directory_sizes() {
  return FormatError::corrupt("invalid history ZIP directory sizes");
}

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint16_t u16(std::span<const std::uint8_t> b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The position of the last end record whose comment reaches the end of
// the bytes and whose directory ends where it starts.
std::optional<std::uint64_t> find_end(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  const std::uint64_t lowest = size > kEndSearch ? size - kEndSearch : 0;
  for (std::uint64_t p = size - kEndBytes + 1; p-- > lowest;) {
    if (u32(bytes, p) != kEndSignature) continue;
    if (u16(bytes, p + 20) != size - p - kEndBytes) continue;
    if (static_cast<std::uint64_t>(u32(bytes, p + 16)) + u32(bytes, p + 12) != p) continue;
    return p;
  }
  return std::nullopt;
}

std::uint64_t entry_maximum(std::string_view name, const ArchiveLimits& limits) {
  if (name == archive::kIndexEntry) return limits.max_index_bytes;
  if (name == "manifest.json" || name.starts_with("history/states/")) {
    return limits.max_manifest_bytes;
  }
  return limits.max_object_bytes;
}

}  // namespace

std::expected<void, FormatError> preflight_zip(std::span<const std::uint8_t> bytes,
                                               const ArchiveLimits& limits) {
  if (bytes.size() < kEndBytes) return std::unexpected(directory_sizes());
  const auto end = find_end(bytes);
  if (!end) return std::unexpected(directory_sizes());
  const std::uint64_t count = u16(bytes, *end + 10);
  if (count > sat_add(sat_add(limits.max_states, limits.max_objects), 2)) {
    return std::unexpected(FormatError::limit_exceeded("too many history ZIP entries"));
  }
  const std::uint64_t budget =
      sat_add(sat_add(sat_add(limits.max_archive_bytes, limits.max_manifests_bytes),
                      limits.max_manifest_bytes),
              limits.max_index_bytes);
  std::uint64_t payloads = 0;
  std::uint64_t at = u32(bytes, *end + 16);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (at + kEntryBytes > bytes.size() || u32(bytes, at) != kEntrySignature) {
      return std::unexpected(directory_sizes());
    }
    const std::uint16_t method = u16(bytes, at + 10);
    const std::uint64_t compressed = u32(bytes, at + 20);
    const std::uint64_t size = u32(bytes, at + 24);
    const std::uint64_t name_length = u16(bytes, at + 28);
    if (name_length > kMaxNameBytes) {
      return std::unexpected(
          FormatError::limit_exceeded("history ZIP entry name exceeds 96 bytes"));
    }
    if (at + kEntryBytes + name_length > bytes.size()) return std::unexpected(directory_sizes());
    const std::string_view name(reinterpret_cast<const char*>(bytes.data() + at + kEntryBytes),
                                name_length);
    if (!marblewick_base::is_utf8(name)) {
      return std::unexpected(FormatError::corrupt("history ZIP entry name is not UTF-8"));
    }
    if (method == 0 && compressed != size) {
      return std::unexpected(FormatError::corrupt(
          fmt::format("STORE history entry `{}` has inconsistent sizes", name)));
    }
    if (method != 0 && method != 8) {
      return std::unexpected(
          FormatError::unsupported(fmt::format("history ZIP compression method {}", method)));
    }
    const bool known = name == archive::kIndexEntry || name == "manifest.json" ||
                       name.starts_with("history/states/") || archive::object_hash(name);
    if (!known) {
      return std::unexpected(
          FormatError::corrupt(fmt::format("unexpected history entry `{}`", name)));
    }
    const std::uint64_t maximum = entry_maximum(name, limits);
    if (size > maximum) {
      return std::unexpected(FormatError::limit_exceeded(
          fmt::format("history ZIP entry `{}` exceeds {} bytes", name, maximum)));
    }
    if (auto ok = account(payloads, size, budget, "history ZIP payloads"); !ok) return ok;
    at += kEntryBytes + name_length + u16(bytes, at + 30) + u16(bytes, at + 32);
    if (at > *end) return std::unexpected(directory_sizes());
  }
  return {};
}

HistoryFetch::HistoryFetch(const zip::ZipReader& reader, const archive::HistoryIndex& index,
                           const HistoryLoadLimits& limits)
    : reader_(reader), limits_(limits.archive), blob_request_(limits.load.max_entry_bytes) {
  limits_.max_decoded_bytes = std::min(limits_.max_decoded_bytes, limits.load.max_expanded_bytes);
  records_.reserve(index.objects.size());
  for (const auto& object : index.objects) records_.emplace(object.path, object);
}

std::expected<std::vector<std::uint8_t>, FormatError> HistoryFetch::fetch(const std::string& name,
                                                                          std::uint64_t requested) {
  const auto record = records_.find(name);
  if (record == records_.end()) {
    return std::unexpected(
        FormatError::corrupt(fmt::format("missing history object record `{}`", name)));
  }
  const std::uint64_t free_budget =
      restored_ < limits_.max_decoded_bytes ? limits_.max_decoded_bytes - restored_ : 0;
  const std::uint64_t limit = std::min({limits_.max_object_bytes, requested, free_budget});
  if (record->second.decoded_bytes > limit) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("object `{}` exceeds its decoded byte budget", name)));
  }
  auto stored =
      reader_.read_by_name(name, std::min(limits_.max_object_bytes, record->second.encoded_bytes));
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (stored->size() != record->second.encoded_bytes) {
    return std::unexpected(FormatError::corrupt(
        fmt::format("object `{}` differs from its recorded encoded size", name)));
  }
  auto decoded = decode_object(*stored, limit, name);
  if (!decoded) return decoded;
  if (decoded->size() != record->second.decoded_bytes) {
    return std::unexpected(FormatError::corrupt(
        fmt::format("object `{}` differs from its recorded decoded size", name)));
  }
  const auto hash = archive::object_hash(name);
  if (!hash) {
    return std::unexpected(FormatError::corrupt(fmt::format("invalid object path `{}`", name)));
  }
  if (store::hash_bytes(*decoded) != *hash) {
    return std::unexpected(
        FormatError::corrupt(fmt::format("{}: content does not match its hash", name)));
  }
  if (auto ok =
          account(restored_, decoded->size(), limits_.max_decoded_bytes, "restored history memory");
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  used_.insert(name);
  return decoded;
}

std::expected<std::vector<std::uint8_t>, FormatError> HistoryFetch::tile(std::string_view hash,
                                                                         std::uint64_t length) {
  const std::string name = store::tile_entry_name(hash);
  auto bytes = fetch(name, length);
  if (bytes && bytes->size() != length) {
    return std::unexpected(
        FormatError::corrupt(fmt::format("tile `{}` has the wrong length", name)));
  }
  return bytes;
}

std::expected<convert::SharedBytes, FormatError> HistoryFetch::blob(std::string_view hash) {
  const std::string key(hash);
  if (const auto cached = blobs_.find(key); cached != blobs_.end()) return cached->second;
  auto bytes = fetch(store::blob_entry_name(hash), blob_request_);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  blobs_.emplace(key, shared);
  return shared;
}

std::expected<std::vector<std::uint8_t>, FormatError> StateSource::get(std::string_view name,
                                                                       std::uint64_t max) {
  return reader_.read_by_name(name == "manifest.json" ? std::string_view(manifest_) : name, max);
}

}  // namespace marblewick_format::history
