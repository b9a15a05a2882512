#include "libs/base/memory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace marblewick_base {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// "<digits> kB" with optional blanks around, and nothing else on the line.
std::optional<std::uint64_t> parse_kb_value(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  const std::size_t digits_start = i;
  std::uint64_t kb = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
    const std::uint64_t digit = static_cast<std::uint64_t>(rest[i] - '0');
    if (kb > (UINT64_MAX - digit) / 10) return std::nullopt;
    kb = kb * 10 + digit;
    ++i;
  }
  if (i == digits_start) return std::nullopt;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  if (rest.substr(i, 2) != "kB") return std::nullopt;
  i += 2;
  while (i < rest.size() && (is_blank(rest[i]) || rest[i] == '\r')) ++i;
  if (i != rest.size()) return std::nullopt;
  if (kb > UINT64_MAX / 1024) return std::nullopt;
  return kb * 1024;
}

}  // namespace

std::optional<std::uint64_t> parse_meminfo_bytes(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view line = text.substr(pos, eol - pos);
    if (line.size() > key.size() && line.substr(0, key.size()) == key &&
        line[key.size()] == ':') {
      return parse_kb_value(line.substr(key.size() + 1));
    }
    pos = eol + 1;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_mem_available(std::string_view text) {
  return parse_meminfo_bytes(text, "MemAvailable");
}

namespace {

// The text of /proc/meminfo; nothing when it cannot be read.
std::optional<std::string> read_meminfo() {
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // /proc/meminfo is a few kilobytes; its reported size is 0, so read to the
  // end, capped.
  constexpr std::size_t kCap = 64 * 1024;
  std::string text;
  char buffer[4096];
  while (text.size() < kCap) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<std::uint64_t> mem_available_bytes() {
  const std::optional<std::string> text = read_meminfo();
  if (!text) return std::nullopt;
  return parse_mem_available(*text);
}

std::optional<std::uint64_t> mem_total_bytes() {
  const std::optional<std::string> text = read_meminfo();
  if (!text) return std::nullopt;
  return parse_meminfo_bytes(*text, "MemTotal");
}

bool fits_in_available(std::uint64_t bytes, std::optional<std::uint64_t> available) {
  if (!available) return true;
  // available * 3 / 4 without overflow: (a / 4) * 3 + (a % 4) * 3 / 4.
  const std::uint64_t a = *available;
  const std::uint64_t admissible =
      a / kAdmissibleShareDenominator * kAdmissibleShareNumerator +
      a % kAdmissibleShareDenominator * kAdmissibleShareNumerator / kAdmissibleShareDenominator;
  return bytes <= admissible;
}

bool fits_in_memory(std::uint64_t bytes) { return fits_in_available(bytes, mem_available_bytes()); }

}  // namespace marblewick_base
