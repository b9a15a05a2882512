#include "zelvo/zelvo-scratch/src/probe/measure.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <unistd.h>

#include "libs/base/files/fd.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/files/synced.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/probe/speed_cache.hpp"
#include "zelvo/zelvo-scratch/src/probe/temporary_name.hpp"
#include "zelvo/zelvo-startup/startup.hpp"

namespace zelvo_scratch::probe {
namespace {

using Clock = std::chrono::steady_clock;

// Largest byte count one read or write call is given.
constexpr std::size_t kMaxTransfer = INT_MAX;

// Deletes the probe file when the measurement ends, however it ends.
class Remove {
 public:
  explicit Remove(std::filesystem::path path) : path_(std::move(path)) {}
  ~Remove() { ::unlink(path_.c_str()); }
  Remove(const Remove&) = delete;
  Remove& operator=(const Remove&) = delete;

 private:
  std::filesystem::path path_;
};

std::expected<void, Error> write_chunk(int fd, std::span<const std::uint8_t> chunk) {
  while (!chunk.empty()) {
    const ssize_t n = ::write(fd, chunk.data(), std::min(chunk.size(), kMaxTransfer));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    if (n == 0) return std::unexpected(Error::io("failed to write whole buffer"));
    chunk = chunk.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, Error> read_chunk(int fd, std::span<std::uint8_t> chunk) {
  while (!chunk.empty()) {
    const ssize_t n = ::read(fd, chunk.data(), std::min(chunk.size(), kMaxTransfer));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    if (n == 0) return std::unexpected(Error::io("failed to fill whole buffer"));
    chunk = chunk.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// Clock and checkpoint of one measurement, with the time spent waiting at
// checkpoints added up.
class Stopwatch {
 public:
  explicit Stopwatch(const SampleSetup& setup) : setup_(setup), start_(now()) {}

  void checkpoint() {
    const auto before = now();
    if (setup_.checkpoint) {
      setup_.checkpoint();
    } else {
      zelvo_startup::checkpoint();
    }
    paused_ += now() - before;
  }

  // Time since the start without the paused time; zero when the paused time
  // is the larger.
  Clock::duration active() const {
    const auto elapsed = now() - start_;
    return elapsed > paused_ ? elapsed - paused_ : Clock::duration::zero();
  }

 private:
  Clock::time_point now() const { return setup_.clock ? setup_.clock() : Clock::now(); }

  const SampleSetup& setup_;
  Clock::time_point start_;
  Clock::duration paused_ = Clock::duration::zero();
};

double seconds(Clock::duration active) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(active);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(active - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

}  // namespace

void fill_sample_pattern(std::span<std::uint8_t> buffer) {
  std::uint32_t state = 0x9E3779B9u;
  for (std::uint8_t& byte : buffer) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state);
  }
}

std::expected<double, Error> sample(const std::filesystem::path& root) {
  return sample(root, SampleSetup{});
}

std::expected<double, Error> sample(const std::filesystem::path& root, const SampleSetup& setup) {
  if (files::is_synced_path(root)) return std::unexpected(Error::unavailable("synchronized folder"));

  if (auto ok = files::ensure_base(root); !ok) return std::unexpected(ok.error());
  const std::filesystem::path user = files::user_root(root);
  if (auto ok = files::private_dir(user); !ok) return std::unexpected(ok.error());

  const std::filesystem::path path =
      user / (setup.file_name ? setup.file_name() : temporary_name("speed"));
  auto fd = marblewick_base::files::create_exclusive(path, 0600);
  if (!fd) return std::unexpected(Error::from_system(fd.error()));
  IO_CREATIONS.fetch_add(1, std::memory_order_relaxed);
  const Remove remove(path);

  std::vector<std::uint8_t> buffer(setup.chunk_bytes);
  fill_sample_pattern(buffer);

  Stopwatch watch(setup);
  for (std::size_t i = 0; i < setup.chunks; ++i) {
    watch.checkpoint();
    if (auto ok = write_chunk(fd->get(), buffer); !ok) return std::unexpected(ok.error());
  }

  watch.checkpoint();
  if (auto ok = sync_data(fd->get(), user); !ok) return std::unexpected(Error::from_system(ok.error()));
  if (::lseek(fd->get(), 0, SEEK_SET) != 0) return std::unexpected(Error::from_errno(errno));

  for (std::size_t i = 0; i < setup.chunks; ++i) {
    watch.checkpoint();
    if (auto ok = read_chunk(fd->get(), buffer); !ok) return std::unexpected(ok.error());
  }

  const double moved_mb = 2.0 * static_cast<double>(setup.chunk_bytes) *
                          static_cast<double>(setup.chunks) / 1e6;
  const double speed = moved_mb / seconds(watch.active());
  if (!valid_speed(speed)) return std::unexpected(Error::unavailable("invalid speed measurement"));
  fd->close();
  return speed;
}

}  // namespace zelvo_scratch::probe
