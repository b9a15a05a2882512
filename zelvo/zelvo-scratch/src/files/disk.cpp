#include "zelvo/zelvo-scratch/src/files/disk.hpp"

#include <cerrno>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "zelvo/zelvo-scratch/src/files/disks.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/files/owner.hpp"
#include "zelvo/zelvo-scratch/src/files/synced.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::create_exclusive;
namespace {

std::string shown(const std::filesystem::path& path) {
  return utf8::lossy(paths::display_path(path).native());
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Undoes a half-made session: the marker (when made) and the folder.
void discard_session(Fd& marker, const std::filesystem::path& session, bool remove_marker) {
  marker.close();
  if (remove_marker) ::unlink((session / kMarkerName).c_str());
  ::rmdir(session.c_str());
}

// The disk holding `base`: from the probe's list, or, before the probe has
// published, from a fresh listing (deepest mount point, the later on ties).
std::optional<DiskInfo> disk_holding(const std::filesystem::path& base, const std::string& identity) {
  if (auto disk = cached_disk_for_path(identity)) return disk;
  if (disks_published()) return std::nullopt;
  std::optional<DiskInfo> best;
  std::size_t best_depth = 0;
  for (DiskInfo& disk : discover_disks(false)) {
    const auto depth = paths::volume_match_depth(base, disk.mount);
    if (depth && (!best || *depth >= best_depth)) {
      best_depth = *depth;
      best = std::move(disk);
    }
  }
  return best;
}

std::expected<std::shared_ptr<Disk>, Error> open(const std::filesystem::path& location,
                                                 std::optional<std::uint64_t> limit, bool enabled) {
  const bool temp = paths::means_system_temp(location);
  if (temp) ensure_temp_folder();
  const std::filesystem::path base = resolve(location);
  if (temp && is_synced_path(base)) return std::unexpected(synced_temp_error());

  struct stat st {};
  if (!named_folder(base) && ::stat(base.c_str(), &st) != 0) {
    // A folder the user chose must exist: it is never created here.
    return std::unexpected(Error::unavailable(fmt::format("{} is not a local directory", shown(base))));
  }
  if (auto ok = ensure_base(base); !ok) {
    return std::unexpected(Error::unavailable(fmt::format("{}: {}", shown(base), ok.error().message())));
  }
  const std::filesystem::path root = user_root(base);
  if (auto ok = private_dir(root); !ok) return std::unexpected(ok.error());
  (void)cleanup_stale(location);

  const std::uint64_t nonce = next_nonce();
  const auto pid = static_cast<std::uint32_t>(::getpid());
  const std::filesystem::path session = root / session_folder_name(pid, nonce);
  if (auto ok = private_dir(session); !ok) return std::unexpected(ok.error());

  IO_CREATIONS.fetch_add(1, std::memory_order_relaxed);
  auto created = create_exclusive(session / kMarkerName, 0600);
  if (!created) {
    ::rmdir(session.c_str());
    return std::unexpected(Error::from_system(created.error()));
  }
  Fd marker = std::move(*created);

  int locked;
  do {
    locked = ::flock(marker.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    discard_session(marker, session, true);
    return std::unexpected(Error::unavailable("could not exclusively lock the scratch session"));
  }

  const auto fsync_start = timing_start();
  int error = write_all(marker.get(), marker_text(pid, nonce));
  if (error == 0) {
    if (auto synced = sync_data(marker.get(), session); !synced) error = synced.error().value();
  }
  timing_line("scratch_marker_fsync", fsync_start);
  if (error != 0) {
    discard_session(marker, session, true);
    return std::unexpected(Error::from_errno(error));
  }

  const std::string identity = paths::path_identity(base);
  const std::optional<DiskInfo> disk = disk_holding(base, identity);
  std::string volume;
  if (::stat(identity.c_str(), &st) == 0) {
    volume = fmt::format("device:{}", static_cast<std::uint64_t>(st.st_dev));
  } else if (disk) {
    volume = paths::lexical_identity(disk->mount);
  } else {
    volume = identity;
  }

  return std::make_shared<Disk>(Disk::Fields{
      .limit = limit,
      .path = location,
      .enabled = enabled,
      .base = base,
      .base_identity = identity,
      .volume = std::move(volume),
      .session = session,
      .free_at_open = disk ? disk->available : 0,
      .marker = std::move(marker),
  });
}

}  // namespace

Disk::Disk(Fields fields)
    : limit(fields.limit),
      path(std::move(fields.path)),
      enabled(fields.enabled),
      base(std::move(fields.base)),
      base_identity(std::move(fields.base_identity)),
      volume(std::move(fields.volume)),
      session(std::move(fields.session)),
      free_at_open(fields.free_at_open),
      marker_(std::move(fields.marker)) {}

Disk::~Disk() {
  // Our own lock goes first, so that taking it afresh proves the marker is
  // still ours and unchanged before anything is deleted.
  if (marker_) ::flock(marker_.get(), LOCK_UN);
  if (auto lock = lock_owner(session)) (void)remove_owned_dir(session, *lock);
  remove_empty_base(base);
}

std::expected<std::shared_ptr<Disk>, Error> open_session(const std::filesystem::path& location,
                                                         std::optional<std::uint64_t> limit,
                                                         bool enabled) {
  const auto start = timing_start();
  auto disk = open(location, limit, enabled);
  timing_line("scratch_session_open", start);
  return disk;
}

}  // namespace zelvo_scratch::files
