#include "libs/base/files/fd.hpp"
#include "libs/base/json/define.hpp"
#include "libs/format/atomic.hpp"
#include "libs/format/autosave.hpp"
#include "libs/format/store/cleanup.hpp"

#include <fmt/format.h>

#include <cerrno>

#include <unistd.h>

MW_JSON_ENTRY_POINTS(marblewick_format::autosave::RecoveryInfo);

namespace marblewick_format::autosave {
namespace {

namespace fs = std::filesystem;
using atomic::IoResult;
using marblewick_base::files::OsError;

// Sidecars are replaced owner-only, and never refused as read-only: the
// recovery folder is the editor's own.
class SidecarFs final : public atomic::RealFs {
 public:
  bool is_readonly(const fs::path&) override { return false; }
  IoResult write_new(const fs::path& path, std::span<const std::uint8_t> bytes) override {
    auto no_progress = [](float) {};
    auto no_check = []() -> IoResult { return {}; };
    return atomic::write_new_file(path, bytes, 0600, no_progress, no_check);
  }
  IoResult write_new_progress(const fs::path& path, std::span<const std::uint8_t> bytes,
                              atomic::Progress) override {
    return write_new(path, bytes);
  }
};

}  // namespace

std::string sidecar_text(const RecoveryInfo& info) {
  return marblewick_base::json::to_text(info, marblewick_base::json::Layout::Pretty);
}

std::expected<void, FormatError> write_sidecar(const fs::path& path, const RecoveryInfo& info) {
  const std::string text = sidecar_text(info);
  SidecarFs fs;
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  auto written = atomic::atomic_write_with(fs, 0, 0, path, {data, text.size()});
  if (!written) return std::unexpected(FormatError::io(std::move(written.error())));
  return {};
}

std::expected<void, FormatError> remove_entry(const fs::path& dir, std::string_view key) {
  if (sanitize(key) != key) {
    return std::unexpected(FormatError::corrupt("recovery entry key contains path components"));
  }
  auto folder = marblewick_base::files::open_folder(dir);
  if (!folder) {
    if (folder.error() == std::errc::no_such_file_or_directory) return {};
    return std::unexpected(FormatError::io(OsError::from_code(folder.error())));
  }
  if (auto removed = store::remove_tree_at(folder->get(), fmt::format("{}.mwick", key)); !removed) {
    return removed;
  }
  const std::string sidecar = fmt::format("{}.json", key);
  if (::unlinkat(folder->get(), sidecar.c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(FormatError::io(OsError::last()));
  }
  return {};
}

}  // namespace marblewick_format::autosave
