#include "zelvo/zelvo-scratch/src/files/disks.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>

#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"

namespace zelvo_scratch::files {
namespace {

std::string read_fixture(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DisksTest, ParsesMountinfoFixture) {
  const auto entries = parse_mountinfo(read_fixture("testdata/mountinfo/desktop.txt"));
  ASSERT_EQ(entries.size(), 22u);  // the one malformed line is skipped
  EXPECT_EQ(entries[4].mount, "/");
  EXPECT_EQ(entries[4].source, "/dev/nvme0n1p2");
  EXPECT_EQ(entries[4].file_system, "ext4");
  EXPECT_EQ(entries[4].major, 259u);
  EXPECT_EQ(entries[4].minor, 2u);
  // Octal escapes decoded; optional fields before "-" skipped.
  EXPECT_EQ(entries[11].mount, "/media/user/My Disk");
  EXPECT_EQ(entries[21].mount, "/mnt/data");
  EXPECT_EQ(entries[21].file_system, "xfs");
}

TEST(DisksTest, ExcludedFileSystems) {
  const char* excluded[] = {"9p",    "nfs",      "nfs4",    "cifs",   "smb3",      "smbfs",
                            "udf",   "UDF",      "iso9660", "tmpfs",  "ramfs",     "devtmpfs",
                            "overlay", "squashfs", "proc",  "sysfs",  "fuse.sshfs", "FUSE.SSHFS"};
  for (const char* fs : excluded) EXPECT_TRUE(excluded_file_system(fs)) << fs;
  const char* kept[] = {"ext4", "xfs", "btrfs", "vfat", "exfat", "fuse", "fuse.s", "nfsd", "zfs"};
  for (const char* fs : kept) EXPECT_FALSE(excluded_file_system(fs)) << fs;
}

// What the fixture's mounts would report, with made-up sizes: securityfs and
// cgroup2 have no capacity, like the kernel's own interfaces.
std::vector<MountedDisk> fixture_disks() {
  std::vector<MountedDisk> out;
  for (const MountEntry& e : parse_mountinfo(read_fixture("testdata/mountinfo/desktop.txt"))) {
    const bool kernel = e.file_system == "securityfs" || e.file_system == "cgroup2";
    out.push_back(MountedDisk{.mount = e.mount,
                              .name = e.source,
                              .file_system = e.file_system,
                              .kind = e.source.starts_with("/dev/nvme") ? kKindSsd : kKindHdd,
                              .total = kernel ? 0u : 1000u,
                              .available = kernel ? 0u : 600u,
                              .removable = e.mount.native().starts_with("/media")});
  }
  return out;
}

TEST(DisksTest, DiskInfosFromFixture) {
  const auto disks = fixture_disks();
  const auto infos = disk_infos(disks, false);
  std::vector<std::string> mounts;
  for (const DiskInfo& d : infos) mounts.push_back(d.mount.native());
  EXPECT_EQ(mounts, (std::vector<std::string>{"/", "/boot/efi", "/home", "/media/user/My Disk",
                                               "/mnt/data"}));
  EXPECT_EQ(infos[0].identity, "/:/dev/nvme0n1p2:1000");
  EXPECT_EQ(infos[0].kind, kKindNvme);
  EXPECT_EQ(infos[2].kind, kKindHdd);
  EXPECT_EQ(infos[3].identity, "/media/user/My Disk:/dev/sdc1:1000");
  EXPECT_TRUE(infos[3].removable);
  EXPECT_EQ(infos[4].available, 600u);
  EXPECT_EQ(infos[4].total, 1000u);
}

TEST(DisksTest, KindsAndIdentities) {
  marblewick_testing::TempFolder tmp;
  struct stat st {};
  ASSERT_EQ(::stat(tmp.path().c_str(), &st), 0);
  const std::vector<MountedDisk> disks = {
      {"/mnt/a", "/dev/NVMe1", "ext4", kKindSsd, 5, 1, false},
      {"/mnt/b", "/dev/sda1", "ext4", kKindSsd, 5, 1, false},
      {"/mnt/c", "/dev/sdb1", "ext4", kKindHdd, 5, 1, false},
      {"/mnt/d", "/dev/nvme0", "ext4", kKindUnknown, 5, 1, false},
      {tmp.path(), "/dev/x\xff", "e\xfe", kKindSsd, 7, 1, false},
      {"/no/such/mount/here", "/dev/y", "xfs", kKindHdd, 9, 1, false},
  };
  const auto plain = disk_infos(disks, false);
  ASSERT_EQ(plain.size(), 6u);
  EXPECT_EQ(plain[0].kind, kKindNvme);
  EXPECT_EQ(plain[1].kind, kKindSsd);
  EXPECT_EQ(plain[2].kind, kKindHdd);
  EXPECT_EQ(plain[3].kind, kKindUnknown);  // an unreported kind stays unknown, nvme or not
  EXPECT_EQ(plain[4].file_system, "e\xEF\xBF\xBD");

  const auto device = disk_infos(disks, true);
  EXPECT_EQ(device[4].identity, "device:" + std::to_string(st.st_dev) + ":/dev/x\xEF\xBF\xBD:e\xEF\xBF\xBD:7");
  EXPECT_EQ(device[5].identity, "/no/such/mount/here:/dev/y:xfs:9");
}

TEST(DisksTest, DiscoverCountsAnEnumerationAndListsNoMemoryMounts) {
  const auto before = IO_ENUMERATIONS.load();
  const auto disks = discover_disks(true);
  EXPECT_EQ(IO_ENUMERATIONS.load(), before + 1);
  for (const DiskInfo& d : disks) {
    EXPECT_FALSE(excluded_file_system(d.file_system)) << d.mount;
    EXPECT_GT(d.total, 0u) << d.mount;
    EXPECT_NE(d.mount, "/dev/shm");
  }
}

TEST(DisksTest, InstalledMemory) { EXPECT_GT(installed_memory_bytes(), 16u * 1024 * 1024); }

DiskInfo disk_at(const char* mount, const char* identity) {
  DiskInfo d;
  d.mount = mount;
  d.identity = identity;
  return d;
}

std::vector<DiskInfo> g_published;
bool g_ready = false;

TEST(DisksTest, CachedDiskForPath) {
  install_published_disks({});
  EXPECT_FALSE(cached_disk_for_path("/home/a"));  // nothing published
  EXPECT_FALSE(disks_published());

  install_published_disks({[] { return g_published; }, [] { return g_ready; }});
  g_ready = true;
  const DiskInfo root = disk_at("/", "root");
  const DiskInfo home = disk_at("/home", "home");
  const DiskInfo home2 = disk_at("/home/", "home again");
  const DiskInfo deep = disk_at("/mnt/data", "data");
  g_published = {home, root, deep};
  EXPECT_TRUE(disks_published());
  EXPECT_EQ(cached_disk_for_path("/home/a/b")->identity, "home");
  EXPECT_EQ(cached_disk_for_path("/mnt/data/x")->identity, "data");
  EXPECT_EQ(cached_disk_for_path("/mnt/datastore")->identity, "root");
  EXPECT_EQ(cached_disk_for_path("/")->identity, "root");
  EXPECT_FALSE(cached_disk_for_path("relative/path"));
  g_published = {home, root, home2};  // equal depth: the later one
  EXPECT_EQ(cached_disk_for_path("/home/a")->identity, "home again");
  install_published_disks({});
}

}  // namespace
}  // namespace zelvo_scratch::files
