// The pieces a history save and load share: recognising an archive,
// decoding one object under a bound, the running byte budgets, the layer
// target check and the index check's errors.

#include "libs/doc/document.hpp"
#include "libs/format/history.hpp"
#include "libs/format/history/cancel.hpp"
#include "libs/format/store/compress.hpp"
#include "libs/format/zip.hpp"

#include <fmt/format.h>

#include <limits>

namespace marblewick_format::history {

bool is_history(std::span<const std::uint8_t> bytes) {
  const auto reader = zip::ZipReader::open(bytes);
  return reader && reader->find(zelvo_zovov_history::archive::kIndexEntry) != nullptr;
}

std::expected<std::vector<std::uint8_t>, FormatError> decode_object(
    std::span<const std::uint8_t> stored, std::uint64_t limit, std::string_view name) {
  // The store's bounded decoder, its texts turned into the archive's.
  auto decoded = store::decompress_bounded(stored, limit, store::DecodeBound::AtMost, 0, name);
  if (decoded) return decoded;
  const FormatError& error = decoded.error();
  if (error.kind() == FormatError::LimitExceeded) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("object `{}` expands beyond {} bytes", name, limit)));
  }
  if (error.kind() == FormatError::Corrupt) {
    const std::string prefix = fmt::format("{}: zstd: ", name);
    std::string_view reason = error.text();
    if (reason.starts_with(prefix)) reason.remove_prefix(prefix.size());
    return std::unexpected(
        FormatError::corrupt(fmt::format("{}: invalid zstd object: {}", name, reason)));
  }
  return decoded;
}

std::expected<void, FormatError> account(std::uint64_t& total, std::uint64_t count,
                                         std::uint64_t budget, std::string_view name) {
  std::uint64_t next;
  if (__builtin_add_overflow(total, count, &next)) {
    return std::unexpected(FormatError::limit_exceeded(fmt::format("{} size overflow", name)));
  }
  total = next;
  if (total > budget) {
    return std::unexpected(
        FormatError::limit_exceeded(fmt::format("{} exceeds {} bytes", name, budget)));
  }
  return {};
}

std::expected<void, FormatError> verify_targets(const marblewick_doc::Document& document,
                                                std::optional<marblewick_doc::LayerId> active,
                                                std::span<const marblewick_doc::LayerId> selected) {
  auto check = [&](marblewick_doc::LayerId id) -> std::expected<void, FormatError> {
    if (document.layer(id) != nullptr) return {};
    return std::unexpected(FormatError::corrupt(
        fmt::format("history target layer {} is missing from its state", id.value)));
  };
  if (active) {
    if (auto ok = check(*active); !ok) return ok;
  }
  for (const auto id : selected) {
    if (auto ok = check(id); !ok) return ok;
  }
  return {};
}

FormatError schema_error(const ArchiveError& error) {
  if (error.kind == ArchiveError::Kind::Limit) return FormatError::limit_exceeded(error.message);
  return FormatError::corrupt(error.to_string());
}

FormatError cancelled_save() {
  return FormatError::io(atomic::OsError(atomic::OsErrorKind::Interrupted,
                                         "history save cancelled; destination unchanged"));
}

atomic::IoResult CancellableFs::check() const {
  if (cancel_.load(std::memory_order_relaxed)) {
    return std::unexpected(
        atomic::OsError(atomic::OsErrorKind::Interrupted, "history save cancelled"));
  }
  return {};
}

atomic::IoResult CancellableFs::write_new(const std::filesystem::path& path,
                                          std::span<const std::uint8_t> bytes) {
  if (auto ok = check(); !ok) return ok;
  auto no_progress = [](float) {};
  auto checkpoint = [this]() { return check(); };
  if (auto written = atomic::write_new_file(path, bytes, 0666, no_progress, checkpoint); !written) {
    return written;
  }
  return check();
}

atomic::IoResult CancellableFs::write_new_progress(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes,
                                                   atomic::Progress) {
  return write_new(path, bytes);
}

atomic::IoResult CancellableFs::rename_new(const std::filesystem::path& temporary,
                                           const std::filesystem::path& target) {
  if (auto ok = check(); !ok) return ok;
  return RealFs::rename_new(temporary, target);
}

atomic::IoResult CancellableFs::replace_existing(const std::filesystem::path& temporary,
                                                 const std::filesystem::path& target) {
  if (auto ok = check(); !ok) return ok;
  return RealFs::replace_existing(temporary, target);
}

std::expected<void, FormatError> save_history_atomic(const std::filesystem::path& path,
                                                     std::span<const std::uint8_t> bytes,
                                                     const CancelFlag& cancel) {
  if (cancel.load(std::memory_order_relaxed)) return std::unexpected(cancelled_save());
  CancellableFs fs(cancel);
  auto no_progress = [](float) {};
  auto written = atomic::atomic_write_with_progress(fs, 0, 0, path, bytes, no_progress);
  if (!written) return std::unexpected(FormatError::io(std::move(written.error())));
  return {};
}

}  // namespace marblewick_format::history
