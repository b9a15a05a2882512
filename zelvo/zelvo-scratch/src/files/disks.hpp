#pragma once
// The local disks: which exist, which one holds a folder, and the installed
// memory. On Linux the mounts come from /proc/self/mountinfo, sizes from
// statvfs and the disk's kind and removable flag from sysfs. Nothing here
// writes to disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo_scratch::files {

// Kinds of DiskInfo::kind.
inline constexpr std::uint8_t kKindNvme = 0;     // solid-state, name contains "nvme"
inline constexpr std::uint8_t kKindSsd = 1;      // other solid-state disk
inline constexpr std::uint8_t kKindHdd = 2;      // rotating hard disk
inline constexpr std::uint8_t kKindUnknown = 3;  // kind not reported

struct DiskInfo {
  std::filesystem::path mount;  // display form
  std::string file_system;      // invalid UTF-8 replaced
  std::string identity;         // names the disk (see disk_infos)
  std::uint64_t available = 0;  // free bytes available to the user
  std::uint64_t total = 0;      // capacity in bytes
  bool removable = false;
  std::uint8_t kind = kKindUnknown;

  friend bool operator==(const DiskInfo&, const DiskInfo&) = default;
};

// One line of /proc/self/mountinfo: the mount point and source with their
// octal escapes (\040 and the like) decoded.
struct MountEntry {
  std::filesystem::path mount;
  std::string source;
  std::string file_system;
  unsigned major = 0;
  unsigned minor = 0;
};

// The entries of a mountinfo text in its order; malformed lines are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// What the system reports of one mounted disk.
struct MountedDisk {
  std::filesystem::path mount;
  std::string name;  // the device the file system lives on ("/dev/nvme0n1p2")
  std::string file_system;
  std::uint8_t kind = kKindUnknown;  // kKindSsd, kKindHdd or kKindUnknown
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  bool removable = false;
};

// Network, optical and in-memory file systems, and kernel interfaces: never
// a scratch disk. Compared lower-cased in ASCII. RAM-backed mounts are left
// out as well, or /dev/shm would be measured as the fastest "disk".
bool excluded_file_system(std::string_view file_system);

// The mounted disks of this system in mountinfo order. Excluded file systems
// are dropped before anything is asked of them (a dead network mount would
// block statvfs); so is a mount whose statvfs fails.
std::vector<MountedDisk> mounted_disks();

// Turns reported disks into DiskInfo values, in order: drops excluded file
// systems and capacity 0, classifies the kind and builds the identity:
// "{mount}:{name}:{capacity}" without device identity; with it
// "device:{st_dev}:{name}:{fs}:{capacity}" when the mount point can be
// looked at (links followed), else "{path_identity}:{name}:{fs}:{capacity}".
std::vector<DiskInfo> disk_infos(std::span<const MountedDisk> disks, bool device_identity);

// Counts one enumeration and lists the local disks.
std::vector<DiskInfo> discover_disks(bool device_identity);

// The disk whose mount point holds `path` most deeply in the probe's
// published list (the later one on ties); nothing when none does or nothing
// is published. Reads nothing from disk.
std::optional<DiskInfo> cached_disk_for_path(const std::filesystem::path& path);

// Installed physical memory in bytes (MemTotal); 0 when unknown.
std::uint64_t installed_memory_bytes();

// The disk probe's published list, reached through hooks that the probe
// installs when it starts: this library is built before the probe, and until
// then the list is empty and not published.
struct PublishedDisks {
  std::vector<DiskInfo> (*snapshot)() = nullptr;  // a copy of the published list
  bool (*published)() = nullptr;                  // a probe has published a list
};
void install_published_disks(PublishedDisks hooks);
std::vector<DiskInfo> published_disks();
bool disks_published();

}  // namespace zelvo_scratch::files
