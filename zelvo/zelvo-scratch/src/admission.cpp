#include "zelvo/zelvo-scratch/src/admission.hpp"

#include "libs/base/num_cast.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/files/disks.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {
namespace {

constexpr std::uint64_t kBlockFileHeader = 40;

using marblewick_base::saturating_add;

using marblewick_base::saturating_sub;

}  // namespace

std::uint64_t free_after_reserve(std::uint64_t free) {
  return saturating_sub(free, std::max(free / 20, kMinVolumeReserve));
}

bool Admission::fits(std::uint64_t total_bytes, std::uint64_t block_bytes) const {
  if (total_bytes == 0) return true;
  if (block_bytes == 0) return false;
  if (block_bytes > saturating_sub(memory_limit, pinned_bytes)) return false;

  const std::uint64_t in_memory = memory_available / block_bytes;
  const std::uint64_t file_bytes = saturating_add(block_bytes, kBlockFileHeader);

  // Per volume name: what its disks admit, capped by the tightest free space.
  struct Volume {
    std::uint64_t blocks = 0;
    std::uint64_t free_cap = kNoLimit;
  };
  std::map<std::string, Volume> volumes;
  for (const DiskAdmission& disk : disks) {
    Volume& v = volumes[disk.volume];
    v.blocks = saturating_add(v.blocks, disk.admissible / file_bytes);
    v.free_cap = std::min(v.free_cap, disk.free / file_bytes);
  }
  std::uint64_t on_disk = 0;
  for (const auto& [name, v] : volumes) on_disk = saturating_add(on_disk, std::min(v.blocks, v.free_cap));

  const std::uint64_t needed = total_bytes / block_bytes + (total_bytes % block_bytes != 0 ? 1 : 0);
  return needed <= saturating_add(in_memory, on_disk);
}

Admission admission_of(const UsageStats& figures, std::span<const AdmissionDisk> disks) {
  Admission out;
  std::vector<std::string_view> seen;
  for (const AdmissionDisk& disk : disks) {
    if (!disk.current) continue;
    if (std::find(seen.begin(), seen.end(), disk.volume) != seen.end()) continue;
    seen.push_back(disk.volume);

    std::uint64_t used = 0;
    for (const AdmissionDisk& other : disks) {
      if (other.volume == disk.volume) used = saturating_add(used, other.held);
    }
    const std::uint64_t free = saturating_sub(disk.free, disk.held);
    const std::uint64_t usable = disk.explicit_limit ? free : free_after_reserve(free);
    const std::uint64_t quota_left = saturating_sub(disk.quota, used);
    out.disks.push_back(DiskAdmission{disk.volume, std::min(usable, quota_left), free});
  }
  out.memory_available =
      saturating_sub(figures.memory_limit, saturating_add(figures.resident_bytes, figures.compressed_bytes));
  out.memory_limit = figures.memory_limit;
  out.pinned_bytes = figures.pinned_bytes;
  return out;
}

std::optional<Admission> Manager::admission() const {
  if (!configured()) return std::nullopt;
  const UsageStats figures = stats();

  // One snapshot: the current disks in configuration order, then the live
  // retired ones.
  std::vector<std::pair<std::shared_ptr<files::Disk>, bool>> live;
  for (auto& disk : current_disks()) live.emplace_back(std::move(disk), true);
  {
    std::lock_guard lock(retired_lock_);
    for (const auto& weak : retired_) {
      auto disk = weak.lock();
      const bool listed = std::any_of(live.begin(), live.end(), [&](const auto& d) { return d.first == disk; });
      if (disk && !listed) live.emplace_back(std::move(disk), false);
    }
  }

  std::vector<AdmissionDisk> seen;
  seen.reserve(live.size());
  for (const auto& [disk, current] : live) {
    // The probe's list is fresher than what the disk saw when it opened.
    const std::optional<files::DiskInfo> listed = files::cached_disk_for_path(disk->base);
    seen.push_back(AdmissionDisk{
        .volume = disk->volume,
        .held = disk->held.load(std::memory_order_relaxed),
        .quota = disk->quota.load(std::memory_order_relaxed),
        .free = listed ? listed->available : disk->free_at_open,
        .explicit_limit = disk->limit.has_value(),
        .current = current,
    });
  }
  return admission_of(figures, seen);
}

}  // namespace zelvo_scratch
