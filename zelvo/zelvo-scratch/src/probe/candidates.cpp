#include "zelvo/zelvo-scratch/src/probe/candidates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/files/synced.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"
#include "zelvo/zelvo-scratch/src/probe/speed_cache.hpp"

namespace zelvo_scratch::probe {
namespace {

constexpr std::uint64_t kMinReserve = 10ull << 30;  // 10 GiB
constexpr std::uint64_t kMargin = 64ull << 20;      // 64 MiB

std::filesystem::path absolute_or_same(const std::filesystem::path& path) {
  if (path.is_absolute()) return path;
  std::error_code ec;
  std::filesystem::path made = std::filesystem::absolute(path, ec);
  return ec ? path : made;
}

bool same_device(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev;
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

std::size_t depth(const std::filesystem::path& mount) {
  return paths::components(mount.native()).size();
}

}  // namespace

std::uint64_t free_space_threshold(std::uint64_t total) {
  return std::max(total / 20, kMinReserve) + kMargin;
}

std::uint8_t kind_rank(std::uint8_t kind) {
  return kind <= files::kKindUnknown ? static_cast<std::uint8_t>(files::kKindUnknown - kind) : 0;
}

bool usable(const MeasuredDisk& disk) {
  return !disk.reason && !disk.info.removable &&
         disk.info.available > free_space_threshold(disk.info.total);
}

bool qualifies(const MeasuredDisk& disk) {
  return usable(disk) && disk.speed && valid_speed(*disk.speed);
}

std::string disk_key(const files::DiskInfo& info) {
  return fmt::format("{}:{}:{}:{}", hex(info.identity), info.total, kind_rank(info.kind),
                     info.removable ? "true" : "false");
}

std::string set_key(std::span<const MeasuredDisk> disks) {
  std::vector<std::string> keys;
  keys.reserve(disks.size());
  for (const MeasuredDisk& disk : disks) keys.push_back(disk_key(disk.info));
  std::sort(keys.begin(), keys.end());
  return fmt::format("{}", fmt::join(keys, ";"));
}

RootContext system_root_context() {
  RootContext context;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') context.home = home;
  context.writable = [](const std::filesystem::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
  };
  return context;
}

std::filesystem::path scratch_root(const std::filesystem::path& mount, const RootContext& context) {
  const std::filesystem::path shown = paths::display_path(mount);
  const std::string folder_name = paths::named_folder_name();
  if (paths::means_system_temp(shown)) {
    return paths::display_path(absolute_or_same(files::temp_folder() / folder_name));
  }
  const std::filesystem::path base = absolute_or_same(shown);
  const std::filesystem::path named = base / folder_name;
  const auto writable = [&](const std::filesystem::path& p) {
    return context.writable && context.writable(p);
  };
  // The named folder on the mount point, when the user may make or use it.
  if ((is_folder(named) && writable(named)) || writable(base)) return paths::display_path(named);
  // Mount points such as "/" and "/home" belong to the system: the user's
  // own folder on the same disk serves instead.
  if (!context.home.empty() && context.home.is_absolute() &&
      paths::lexical_match_depth(context.home, base) && same_device(context.home, base)) {
    return paths::display_path(context.home / folder_name);
  }
  return paths::display_path(named);
}

std::filesystem::path scratch_root(const std::filesystem::path& mount) {
  return scratch_root(mount, system_root_context());
}

std::optional<std::string_view> disk_reason(const files::DiskInfo& info,
                                            const std::filesystem::path& root) {
  if (info.removable) return kReasonRemovable;
  if (files::is_synced_path(root)) return kReasonSynced;
  if (info.available <= free_space_threshold(info.total)) return kReasonNoSpace;
  return std::nullopt;
}

std::vector<MeasuredDisk> candidates(std::vector<files::DiskInfo> disks,
                                     const RootContext& context) {
  std::erase_if(disks, [](const files::DiskInfo& d) { return !is_folder(d.mount); });
  std::stable_sort(disks.begin(), disks.end(), [](const auto& a, const auto& b) {
    return depth(a.mount) < depth(b.mount);
  });
  std::vector<MeasuredDisk> out;
  std::set<std::string> seen;
  for (files::DiskInfo& info : disks) {
    if (!seen.insert(info.identity).second) continue;
    MeasuredDisk disk;
    disk.root = scratch_root(info.mount, context);
    disk.reason = disk_reason(info, disk.root);
    disk.info = std::move(info);
    out.push_back(std::move(disk));
  }
  std::stable_sort(out.begin(), out.end(), [](const MeasuredDisk& a, const MeasuredDisk& b) {
    const auto ra = kind_rank(a.info.kind), rb = kind_rank(b.info.kind);
    if (ra != rb) return ra > rb;
    return a.info.identity < b.info.identity;
  });
  return out;
}

void choose_automatic(std::vector<MeasuredDisk>& disks) {
  MeasuredDisk* best = nullptr;
  // Whether `a` beats or ties `b`: the later of equal disks wins.
  const auto not_worse = [](const MeasuredDisk& a, const MeasuredDisk& b) {
    if (*a.speed != *b.speed) return *a.speed > *b.speed;
    const auto ra = kind_rank(a.info.kind), rb = kind_rank(b.info.kind);
    if (ra != rb) return ra > rb;
    return a.info.identity <= b.info.identity;
  };
  for (MeasuredDisk& disk : disks) {
    disk.automatic = false;
    if (qualifies(disk) && (!best || not_worse(disk, *best))) best = &disk;
  }
  if (best) best->automatic = true;
}

}  // namespace zelvo_scratch::probe
