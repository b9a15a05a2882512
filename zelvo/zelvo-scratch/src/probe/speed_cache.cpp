#include "zelvo/zelvo-scratch/src/probe/speed_cache.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "libs/base/files/fd.hpp"
#include "libs/base/files/flush.hpp"
#include "libs/base/num_text.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/probe/temporary_name.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::probe {
namespace {

constexpr std::string_view kFailed = "failed";

// Lines ended by a line feed, the last one possibly without; each without
// its line feed and then one carriage return. A text ending in a line feed
// has no empty line after it.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> next() {
    if (rest_.empty()) return std::nullopt;
    std::string_view line;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
      line = rest_;
      rest_ = {};
    } else {
      line = rest_.substr(0, end);
      rest_.remove_prefix(end + 1);
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view rest_;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> unhex(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_digit(digits[i]);
    const int low = hex_digit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

// An entry's value: nothing inside for "failed", nothing at all when the
// text is neither "failed" nor a valid speed.
std::optional<std::optional<double>> parse_value(std::string_view text) {
  if (text == kFailed) return std::optional<double>{};
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc{} || end != text.data() + text.size() || !valid_speed(value)) {
    return std::nullopt;
  }
  return std::optional<double>(value);
}

std::expected<void, Error> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    if (n == 0) return std::unexpected(Error::io("failed to write whole buffer"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Deletes the temporary file on every way out until it has been renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

bool valid_speed(double speed) { return speed > 0 && std::isfinite(speed) && speed <= kMaxSpeed; }

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::optional<std::filesystem::path> cache_path_for(const char* home) {
  if (home == nullptr) return std::nullopt;
  const std::filesystem::path caches = std::filesystem::path(home) / ".cache";
  if (caches.empty() || !caches.native().starts_with('/')) return std::nullopt;
  return caches / "zelvo-photo" / "scratch-speed-v2.cache";
}

std::optional<std::filesystem::path> cache_path() { return cache_path_for(std::getenv("HOME")); }

std::string speed_text(std::optional<double> speed) {
  if (!speed || !valid_speed(*speed)) return std::string(kFailed);
  return marblewick_base::num_text::display(*speed);
}

std::string speed_cache_text(std::string_view set_key, const SpeedResults& results) {
  std::string text = fmt::format("{}\n{}\n", kSpeedCacheHeader, set_key);
  for (const auto& [identity, speed] : results) {
    text += fmt::format("{}\t{}\n", hex(identity), speed_text(speed));
  }
  return text;
}

std::optional<SpeedResults> parse_speed_cache(std::string_view text, std::string_view set_key) {
  Lines lines(text);
  if (lines.next() != kSpeedCacheHeader) return std::nullopt;
  if (lines.next() != set_key) return std::nullopt;
  SpeedResults results;
  while (const auto line = lines.next()) {
    const std::size_t tab = line->find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    auto identity = unhex(line->substr(0, tab));
    if (!identity || !utf8::valid(*identity)) return std::nullopt;
    const auto value = parse_value(line->substr(tab + 1));
    if (!value) return std::nullopt;
    if (!results.emplace(std::move(*identity), *value).second) return std::nullopt;
  }
  return results;
}

std::optional<SpeedResults> read_speed_cache(const std::filesystem::path& path,
                                             std::string_view set_key) {
  struct stat st {};
  auto fd = marblewick_base::files::open_regular(path, O_RDONLY, &st);
  if (!fd || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kSpeedCacheMaxBytes) {
    return std::nullopt;
  }
  // Read one byte past the limit, so a file that grew since fstat is caught.
  std::string text(kSpeedCacheMaxBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t n = ::read(fd->get(), text.data() + filled, text.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > kSpeedCacheMaxBytes) return std::nullopt;
  text.resize(filled);
  if (!utf8::valid(text)) return std::nullopt;
  return parse_speed_cache(text, set_key);
}

std::optional<SpeedResults> load_speed_cache(std::string_view set_key) {
  const auto path = cache_path();
  if (!path) return std::nullopt;
  return read_speed_cache(*path, set_key);
}

std::expected<void, Error> write_speed_cache(const std::filesystem::path& path,
                                             std::string_view set_key,
                                             const SpeedResults& results) {
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::unexpected(Error::unavailable("cache parent"));

  std::error_code ec;
  std::filesystem::create_directories(parent, ec);  // 0777 before the umask
  if (ec) return std::unexpected(Error::from_system(ec));
  if (auto ok = files::private_dir(parent); !ok) return ok;

  TemporaryFile temporary(parent / temporary_name("scratch-speed"));
  auto fd = marblewick_base::files::create_exclusive(temporary.path(), 0600);
  if (!fd) {
    temporary.release();  // the name belongs to someone else
    return std::unexpected(Error::from_system(fd.error()));
  }
  IO_CREATIONS.fetch_add(1, std::memory_order_relaxed);

  if (auto ok = write_all(fd->get(), speed_cache_text(set_key, results)); !ok) return ok;
  if (auto ok = sync_data(fd->get(), parent); !ok) {
    return std::unexpected(Error::from_system(ok.error()));
  }
  fd->close();  // the data is on the device already; close reports nothing new

  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return std::unexpected(Error::unavailable("unsafe speed cache"));
  } else if (errno != ENOENT) {
    return std::unexpected(Error::from_errno(errno));
  }
  // rename() replaces an existing file in one step, so the old file stays
  // whole until the new one takes its place. It never follows a link at the
  // target name, and refuses a folder that appeared there since the check.
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
    return std::unexpected(Error::from_errno(errno));
  }
  temporary.release();
  // Not counted: it ends the full flush that sync_data counted. A failure
  // leaves a cache that is merely less durable.
  (void)marblewick_base::files::flush_folder(parent);
  return {};
}

void store_speed_cache(std::string_view set_key, const SpeedResults& results) {
  const auto path = cache_path();
  if (!path) return;
  (void)write_speed_cache(*path, set_key, results);
}

}  // namespace zelvo_scratch::probe
