#include "libs/base/memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marblewick_base {
namespace {

// The head of a real /proc/meminfo (Linux 6.1).
constexpr std::string_view kMeminfo =
    "MemTotal:       16318480 kB\n"
    "MemFree:         1214744 kB\n"
    "MemAvailable:   11049204 kB\n"
    "Buffers:          629072 kB\n"
    "Cached:          9305052 kB\n"
    "SwapCached:            0 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB\n";

struct ParseCase {
  std::string_view name;
  std::string_view text;
  std::optional<std::uint64_t> bytes;
};

TEST(Memory, ParseMemAvailable) {
  const ParseCase cases[] = {
      {"real file", kMeminfo, std::uint64_t{11049204} * 1024},
      {"only line, no newline", "MemAvailable: 1 kB", 1024},
      {"tab and CRLF", "MemAvailable:\t2 kB\r\n", 2048},
      {"no space before unit", "MemAvailable:3kB\n", 3072},
      {"zero", "MemAvailable:        0 kB\n", 0},
      {"first line wins", "MemAvailable: 1 kB\nMemAvailable: 2 kB\n", 1024},
      {"missing line", "MemTotal: 100 kB\nMemFree: 50 kB\n", std::nullopt},
      {"empty text", "", std::nullopt},
      {"key only inside another line", "XMemAvailable: 5 kB\n", std::nullopt},
      {"longer key", "MemAvailableX: 5 kB\n", std::nullopt},
      {"key not at line start", " MemAvailable: 5 kB\n", std::nullopt},
      {"no number", "MemAvailable: kB\n", std::nullopt},
      {"negative", "MemAvailable: -5 kB\n", std::nullopt},
      {"no unit", "MemAvailable: 5\n", std::nullopt},
      {"other unit", "MemAvailable: 5 MB\n", std::nullopt},
      {"trailing junk", "MemAvailable: 5 kB extra\n", std::nullopt},
      {"fraction", "MemAvailable: 5.5 kB\n", std::nullopt},
      // 2^64 / 1024 - 1 kB fits; 2^64 / 1024 kB is 2^64 bytes, one too many.
      {"largest kB", "MemAvailable: 18014398509481983 kB\n", UINT64_MAX - 1023},
      {"bytes overflow", "MemAvailable: 18014398509481984 kB\n", std::nullopt},
      {"digits overflow", "MemAvailable: 18446744073709551616 kB\n", std::nullopt},
      {"many digits", "MemAvailable: 99999999999999999999999999 kB\n", std::nullopt},
      {"leading zeros", "MemAvailable: 0000000000000000000000042 kB\n", 42 * 1024},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_mem_available(c.text), c.bytes) << c.name;
  }
}

TEST(Memory, ParseOtherKeys) {
  EXPECT_EQ(parse_meminfo_bytes(kMeminfo, "MemTotal"), std::uint64_t{16318480} * 1024);
  EXPECT_EQ(parse_meminfo_bytes(kMeminfo, "Hugepagesize"), std::uint64_t{2048} * 1024);
  EXPECT_EQ(parse_meminfo_bytes(kMeminfo, "HugePages_Total"), std::nullopt);  // a count
  EXPECT_EQ(parse_meminfo_bytes(kMeminfo, "Mem"), std::nullopt);
}

TEST(Memory, AdmitsUpToThreeQuartersOfAvailable) {
  struct Case {
    std::uint64_t bytes;
    std::optional<std::uint64_t> available;
    bool fits;
  };
  const Case cases[] = {
      {0, 0, true},
      {1, 0, false},
      {750, 1000, true},
      {751, 1000, false},
      {2, 3, true},  // floor(3 * 3 / 4) = 2
      {3, 3, false},
      {std::uint64_t{3} << 30, std::uint64_t{4} << 30, true},
      {(std::uint64_t{3} << 30) + 1, std::uint64_t{4} << 30, false},
      {UINT64_MAX / 4 * 3 + 2, UINT64_MAX, true},  // no overflow at the top
      {UINT64_MAX / 4 * 3 + 3, UINT64_MAX, false},
      {UINT64_MAX, std::nullopt, true},  // unknown: fits
      {0, std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fits_in_available(c.bytes, c.available), c.fits)
        << c.bytes << " of " << (c.available ? std::to_string(*c.available) : "unknown");
  }
}

TEST(Memory, ReadsThisMachine) {
  const auto available = mem_available_bytes();
  ASSERT_TRUE(available.has_value()) << "no MemAvailable in /proc/meminfo";
  EXPECT_GT(*available, 0u);
  EXPECT_TRUE(fits_in_memory(0));
  EXPECT_TRUE(fits_in_memory(1));
  EXPECT_FALSE(fits_in_memory(UINT64_MAX));
  EXPECT_FALSE(fits_in_memory(*available));  // all of it leaves no headroom
}

}  // namespace
}  // namespace marblewick_base
