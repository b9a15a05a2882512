#pragma once
// One open scratch session on one scratch base folder. Opening it creates a
// private session folder with a locked owner marker; the last handle's end
// removes the folder (when only scratch files are left in it) and any empty
// named base. Block files keep a shared handle, so a disk outlives its
// configuration until its last block file is gone.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "libs/base/files/fd.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch::files {

using marblewick_base::files::Fd;

class Disk {
 public:
  struct Fields;
  explicit Disk(Fields fields);
  ~Disk();
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  const std::optional<std::uint64_t> limit;  // the configuration entry's byte limit
  const std::filesystem::path path;          // the location as configured
  const bool enabled;
  const std::filesystem::path base;          // the scratch base folder, resolved
  const std::string base_identity;           // path identity of base
  const std::string volume;                  // key of the volume that holds base
  const std::filesystem::path session;       // the session folder; block files go here
  const std::uint64_t free_at_open;          // free bytes of base's disk at opening (0: none found)

  // Bytes of block files and reservations on this disk; 0 at opening.
  std::atomic<std::uint64_t> held{0};
  // Byte quota, set by the configuration worker once the disk is open.
  std::atomic<std::uint64_t> quota{0};

  int marker_fd() const { return marker_.get(); }

 private:
  Fd marker_;  // the owner marker, exclusively locked while the disk lives
};

struct Disk::Fields {
  std::optional<std::uint64_t> limit;
  std::filesystem::path path;
  bool enabled = true;
  std::filesystem::path base;
  std::string base_identity;
  std::string volume;
  std::filesystem::path session;
  std::uint64_t free_at_open = 0;
  Fd marker;
};

// Opens a session on a scratch location for one configuration entry: the
// base folder is resolved and checked, the user root made private, stale
// sessions of ended processes removed, then a new session folder made with
// its marker created exclusively, locked and flushed.
std::expected<std::shared_ptr<Disk>, Error> open_session(const std::filesystem::path& location,
                                                         std::optional<std::uint64_t> limit,
                                                         bool enabled);

}  // namespace zelvo_scratch::files
