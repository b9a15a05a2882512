#include "zelvo/zelvo-scratch/src/files/disks.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fmt/format.h>

#include "libs/base/files/fd.hpp"
#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::open_regular;
using marblewick_base::files::read_full;
namespace {

// Room for tens of thousands of mounts; the rest of a longer table is not read.
constexpr std::size_t kMountInfoLimit = 4u << 20;

constexpr std::array<std::string_view, 15> kExcluded = {
    // network and optical
    "9p", "nfs", "nfs4", "cifs", "smb3", "smbfs", "udf", "iso9660",
    // memory-backed, layered and kernel interfaces
    "tmpfs", "ramfs", "devtmpfs", "overlay", "squashfs", "proc", "sysfs"};

// mountinfo writes space, tab, newline and backslash as "\ooo".
std::string unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(),
                                            [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) |
                                 (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

bool parse_unsigned(std::string_view text, unsigned& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// A kernel file (sysfs, /proc) opened as any file the library reads, its
// text cut at `limit` bytes; none when it cannot be opened.
std::optional<std::string> read_kernel_file(const std::filesystem::path& path, std::size_t limit) {
  auto fd = open_regular(path, O_RDONLY);
  if (!fd) return std::nullopt;
  constexpr std::size_t kChunk = 4096;
  std::string text;
  while (text.size() < limit) {
    const std::size_t at = text.size();
    text.resize(std::min(limit, at + kChunk));
    const std::size_t wanted = text.size() - at;
    const std::size_t got =
        read_full(fd->get(), std::as_writable_bytes(std::span(text).subspan(at)));
    text.resize(at + got);
    if (got < wanted) break;
  }
  return text;
}

// sysfs attributes and /proc/meminfo are a few lines.
std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  return read_kernel_file(path, 4096);
}

using marblewick_base::saturating_mul;

struct DeviceFacts {
  std::uint8_t kind = kKindUnknown;
  bool removable = false;
};

// Kind and removable flag from sysfs. The block device is the mount source
// when that is a device node (btrfs reports an anonymous device number in
// mountinfo), else the mount's own device number; a partition takes both
// from its parent disk.
DeviceFacts device_facts(const MountEntry& entry) {
  unsigned major = entry.major, minor = entry.minor;
  struct stat st {};
  if (entry.source.starts_with("/dev/") && ::stat(entry.source.c_str(), &st) == 0 &&
      S_ISBLK(st.st_mode)) {
    major = ::major(st.st_rdev);
    minor = ::minor(st.st_rdev);
  }
  std::error_code ec;
  std::filesystem::path dir =
      std::filesystem::canonical(fmt::format("/sys/dev/block/{}:{}", major, minor), ec);
  DeviceFacts facts;
  if (ec) return facts;
  if (std::filesystem::exists(dir / "partition", ec)) dir = dir.parent_path();
  if (auto rotational = read_small_file(dir / "queue" / "rotational")) {
    if (rotational->starts_with('0')) facts.kind = kKindSsd;
    if (rotational->starts_with('1')) facts.kind = kKindHdd;
  }
  if (auto removable = read_small_file(dir / "removable")) facts.removable = removable->starts_with('1');
  return facts;
}

bool contains_nvme(std::string_view name) {
  std::string lower(name);
  utf8::ascii_lower_in_place(lower);
  return lower.find("nvme") != std::string::npos;
}

std::atomic<std::vector<DiskInfo> (*)()> g_snapshot{nullptr};
std::atomic<bool (*)()> g_published{nullptr};

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const auto fields = fields_of(text.substr(pos, end - pos));
    pos = end + 1;
    // id parent major:minor root mount options [optional...] - type source super
    const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
        fields.end() - dash < 3) {
      continue;
    }
    const std::string_view dev = fields[2];
    const std::size_t colon = dev.find(':');
    MountEntry entry;
    if (colon == std::string_view::npos || !parse_unsigned(dev.substr(0, colon), entry.major) ||
        !parse_unsigned(dev.substr(colon + 1), entry.minor)) {
      continue;
    }
    entry.mount = unescape(fields[4]);
    entry.file_system = unescape(dash[1]);
    entry.source = unescape(dash[2]);
    out.push_back(std::move(entry));
  }
  return out;
}

bool excluded_file_system(std::string_view file_system) {
  std::string lower(file_system);
  utf8::ascii_lower_in_place(lower);
  if (lower.starts_with("fuse.sshfs")) return true;
  return std::find(kExcluded.begin(), kExcluded.end(), lower) != kExcluded.end();
}

std::vector<MountedDisk> mounted_disks() {
  std::optional<std::string> text = read_kernel_file("/proc/self/mountinfo", kMountInfoLimit);
  if (!text) return {};
  // A table cut at the limit loses its partial last line.
  if (text->size() == kMountInfoLimit) text->resize(text->rfind('\n') + 1);
  std::vector<MountedDisk> out;
  for (const MountEntry& entry : parse_mountinfo(*text)) {
    if (excluded_file_system(entry.file_system)) continue;
    struct statvfs vfs {};
    if (::statvfs(entry.mount.c_str(), &vfs) != 0) continue;
    const DeviceFacts facts = device_facts(entry);
    out.push_back(MountedDisk{
        .mount = entry.mount,
        .name = entry.source,
        .file_system = entry.file_system,
        .kind = facts.kind,
        .total = saturating_mul(vfs.f_blocks, vfs.f_frsize),
        .available = saturating_mul(vfs.f_bavail, vfs.f_frsize),
        .removable = facts.removable,
    });
  }
  return out;
}

std::vector<DiskInfo> disk_infos(std::span<const MountedDisk> disks, bool device_identity) {
  std::vector<DiskInfo> out;
  for (const MountedDisk& disk : disks) {
    if (excluded_file_system(disk.file_system) || disk.total == 0) continue;
    DiskInfo info;
    info.mount = paths::display_path(disk.mount);
    info.file_system = utf8::lossy(disk.file_system);
    info.available = disk.available;
    info.total = disk.total;
    info.removable = disk.removable;
    info.kind = disk.kind == kKindSsd ? (contains_nvme(disk.name) ? kKindNvme : kKindSsd)
                                      : (disk.kind == kKindHdd ? kKindHdd : kKindUnknown);
    const std::string name = utf8::lossy(disk.name);
    struct stat st {};
    if (!device_identity) {
      info.identity = fmt::format("{}:{}:{}", disk.mount.native(), name, disk.total);
    } else if (::stat(disk.mount.c_str(), &st) == 0) {
      info.identity = fmt::format("device:{}:{}:{}:{}", static_cast<std::uint64_t>(st.st_dev), name,
                                  info.file_system, disk.total);
    } else {
      info.identity = fmt::format("{}:{}:{}:{}", paths::path_identity(disk.mount), name,
                                  info.file_system, disk.total);
    }
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<DiskInfo> discover_disks(bool device_identity) {
  IO_ENUMERATIONS.fetch_add(1, std::memory_order_relaxed);
  const std::vector<MountedDisk> disks = mounted_disks();
  return disk_infos(disks, device_identity);
}

std::optional<DiskInfo> cached_disk_for_path(const std::filesystem::path& path) {
  std::optional<DiskInfo> best;
  std::size_t best_depth = 0;
  for (DiskInfo& disk : published_disks()) {
    const auto depth = paths::lexical_match_depth(path, disk.mount);
    if (depth && (!best || *depth >= best_depth)) {
      best_depth = *depth;
      best = std::move(disk);
    }
  }
  return best;
}

std::uint64_t installed_memory_bytes() {
  if (auto text = read_small_file("/proc/meminfo")) {
    if (auto bytes = marblewick_base::parse_meminfo_bytes(*text, "MemTotal")) return *bytes;
  }
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return saturating_mul(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(page_size));
}

void install_published_disks(PublishedDisks hooks) {
  g_snapshot.store(hooks.snapshot);
  g_published.store(hooks.published);
}

std::vector<DiskInfo> published_disks() {
  const auto snapshot = g_snapshot.load();
  return snapshot ? snapshot() : std::vector<DiskInfo>{};
}

bool disks_published() {
  const auto published = g_published.load();
  return published && published();
}

}  // namespace zelvo_scratch::files
