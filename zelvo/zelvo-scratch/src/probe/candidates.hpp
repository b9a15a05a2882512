#pragma once
// The candidate scratch disks of a probe: which local disks are listed,
// where scratch files would go on each, why a disk cannot be chosen, and
// which one is chosen as the automatic scratch disk. Nothing here measures.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/zelvo-scratch/src/files/disks.hpp"

namespace zelvo_scratch::probe {

// Why a disk cannot be the automatic scratch disk (shown as they are).
inline constexpr std::string_view kReasonRemovable = "Removable drive";
inline constexpr std::string_view kReasonSynced = "Synchronized folder";
inline constexpr std::string_view kReasonNoSpace = "Insufficient free space";
inline constexpr std::string_view kReasonSpeedFailed = "Speed check failed; refresh to retry";

// One candidate disk as the probe publishes it.
struct MeasuredDisk {
  std::optional<double> speed;            // MB (10^6 bytes) per second; none until measured or failed
  files::DiskInfo info;                   // the disk as discovered
  std::filesystem::path root;             // where scratch files would go on it
  std::optional<std::string_view> reason; // one of the kReason texts
  bool automatic = false;                 // the one chosen disk

  friend bool operator==(const MeasuredDisk&, const MeasuredDisk&) = default;
};

// Free bytes a disk must have more than: max(total / 20, 10 GiB) + 64 MiB.
std::uint64_t free_space_threshold(std::uint64_t total);

// 3 for NVMe, 2 other solid-state, 1 rotating, 0 not reported.
std::uint8_t kind_rank(std::uint8_t kind);

// No reason, not removable and above the free-space threshold.
bool usable(const MeasuredDisk& disk);
// Usable with a valid measured speed.
bool qualifies(const MeasuredDisk& disk);

// "{hex identity}:{total}:{kind rank}:{removable}".
std::string disk_key(const files::DiskInfo& info);
// The disk keys sorted by bytes, joined with ";" ("" without disks).
std::string set_key(std::span<const MeasuredDisk> disks);

// What the scratch root rule asks of the system; tests give their own.
struct RootContext {
  std::filesystem::path home;  // the user's home folder; empty when unknown
  // Whether the user may create entries in an existing folder.
  std::function<bool(const std::filesystem::path&)> writable;
};
// HOME and access(2) of this process.
RootContext system_root_context();

// The folder on the disk mounted at `mount` where scratch files would go:
// the system temporary folder's named scratch folder for the temp location;
// otherwise "<mount>/<Product> Scratch" when that folder exists writable or
// the mount point is writable; otherwise, when the user's home lies on that
// same disk, "<home>/<Product> Scratch" (a user cannot create folders in "/"
// or "/home"); otherwise "<mount>/<Product> Scratch", which the speed check
// then refuses. Absolute, in shown form.
std::filesystem::path scratch_root(const std::filesystem::path& mount, const RootContext& context);
std::filesystem::path scratch_root(const std::filesystem::path& mount);

// The first of removable, synchronised root, free space; none otherwise.
std::optional<std::string_view> disk_reason(const files::DiskInfo& info,
                                            const std::filesystem::path& root);

// The candidates of discovered disks, in probe order: disks whose mount is
// not a folder are dropped, the shallowest mount of each identity kept,
// then ordered by kind rank (highest first) and identity bytes.
std::vector<MeasuredDisk> candidates(std::vector<files::DiskInfo> disks, const RootContext& context);

// Sets `automatic` on the fastest qualifying disk (higher rank, then the
// smaller identity on equal speed; the later one on a full tie) and clears
// it on all others.
void choose_automatic(std::vector<MeasuredDisk>& disks);

}  // namespace zelvo_scratch::probe
