#include "zelvo/zelvo-scratch/src/probe/speed_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/probe/temporary_name.hpp"

namespace zelvo_scratch::probe {
namespace {

using marblewick_testing::EnvVar;
using marblewick_testing::TempFolder;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A set key of one disk, as the probe builds it.
constexpr std::string_view kKey = "6465763a3a31:500107862016:3:false";

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void spit(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Names in a folder, to see that nothing (no temporary file) was left over.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SpeedCacheTest, Hex) {
  EXPECT_EQ(hex("abc"), "616263");
  EXPECT_EQ(hex(""), "");
  EXPECT_EQ(hex(std::string_view("\x00\x0f\xff\xc3\xa9", 5)), "000fffc3a9");
}

TEST(SpeedCacheTest, CachePathNeedsAbsoluteHome) {
  struct Case {
    const char* home;
    std::optional<std::filesystem::path> path;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"relative/home", std::nullopt},
      {"~", std::nullopt},
      {"/home/ann", "/home/ann/.cache/zelvo-photo/scratch-speed-v2.cache"},
      {"/home/ann/", "/home/ann/.cache/zelvo-photo/scratch-speed-v2.cache"},
      {"/", "/.cache/zelvo-photo/scratch-speed-v2.cache"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache_path_for(c.home), c.path) << (c.home ? c.home : "(unset)");
  }
  {
    EnvVar home("HOME", std::nullopt);
    EXPECT_EQ(cache_path(), std::nullopt);
  }
  EnvVar home("HOME", "/srv/u");
  EXPECT_EQ(cache_path(), std::filesystem::path("/srv/u/.cache/zelvo-photo/scratch-speed-v2.cache"));
}

TEST(SpeedCacheTest, SpeedText) {
  struct Case {
    std::optional<double> speed;
    const char* text;
  };
  const Case cases[] = {
      {5.0, "5"},
      {123.5, "123.5"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {0.0025, "0.0025"},
      {1e-7, "0.0000001"},
      {1'000'000.0, "1000000"},
      {std::nullopt, "failed"},
      {0.0, "failed"},
      {-0.0, "failed"},
      {-3.0, "failed"},
      {std::nextafter(1'000'000.0, kInf), "failed"},
      {kInf, "failed"},
      {kNaN, "failed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(speed_text(c.speed), c.text) << (c.speed ? std::to_string(*c.speed) : "none");
  }
}

TEST(SpeedCacheTest, TextLayout) {
  EXPECT_EQ(speed_cache_text("", {}), "ZELVO-SCRATCH-SPEED-3\n\n");
  // Entries in key byte order: "\xc3\xa9" (é) sorts after every ASCII key.
  const SpeedResults results = {
      {"\xc3\xa9", 250.0}, {"b", 5.5}, {"a", std::nullopt}, {"", 42.0}, {"c", kInf}};
  EXPECT_EQ(speed_cache_text(kKey, results),
            "ZELVO-SCRATCH-SPEED-3\n"
            "6465763a3a31:500107862016:3:false\n"
            "\t42\n"
            "61\tfailed\n"
            "62\t5.5\n"
            "63\tfailed\n"
            "c3a9\t250\n");
}

TEST(SpeedCacheTest, RoundTrip) {
  const SpeedResults results = {{"device:2049:/dev/nvme0n1p2:ext4:500107862016", 1981.2345678901234},
                                {"device:66306:/dev/sdb1:xfs:2000398934016", 0.0000001},
                                {"device:2050:/dev/sda1:ext4:1000204886016", std::nullopt},
                                {"\xe6\x97\xa5", 1'000'000.0}};
  EXPECT_EQ(parse_speed_cache(speed_cache_text(kKey, results), kKey), results);
  EXPECT_EQ(parse_speed_cache(speed_cache_text("", {}), ""), SpeedResults{});
}

TEST(SpeedCacheTest, ParseAccepts) {
  const std::string head = "ZELVO-SCRATCH-SPEED-3\n" + std::string(kKey) + "\n";
  struct Case {
    const char* name;
    std::string text;
    SpeedResults results;
  };
  const Case cases[] = {
      {"no entries", head, {}},
      {"failed value", head + "61\tfailed\n", {{"a", std::nullopt}}},
      {"upper-case hex", head + "4A6B\t12.5\n", {{"Jk", 12.5}}},
      {"last line without line feed", head + "61\t7", {{"a", 7.0}}},
      {"carriage returns",
       "ZELVO-SCRATCH-SPEED-3\r\n" + std::string(kKey) + "\r\n61\t7\r\n62\tfailed\r\n",
       {{"a", 7.0}, {"b", std::nullopt}}},
      {"exponent and fraction forms", head + "61\t1.5e3\n62\t.5\n63\t1000000\n",
       {{"a", 1500.0}, {"b", 0.5}, {"c", 1'000'000.0}}},
      {"empty identity", head + "\t3\n", {{"", 3.0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_speed_cache(c.text, kKey), c.results) << c.name;

  // An empty set key needs the (empty) second line to be there.
  EXPECT_EQ(parse_speed_cache("ZELVO-SCRATCH-SPEED-3\n\n", ""), SpeedResults{});
  EXPECT_EQ(parse_speed_cache("ZELVO-SCRATCH-SPEED-3\n", ""), std::nullopt);
  EXPECT_EQ(parse_speed_cache("ZELVO-SCRATCH-SPEED-3", ""), std::nullopt);
}

TEST(SpeedCacheTest, ParseIgnoresWholeFile) {
  const std::string head = "ZELVO-SCRATCH-SPEED-3\n" + std::string(kKey) + "\n";
  const std::string good = "61\t7\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"older header", "ZELVO-SCRATCH-SPEED-2\n" + std::string(kKey) + "\n"},
      {"header with trailing space", "ZELVO-SCRATCH-SPEED-3 \n" + std::string(kKey) + "\n"},
      {"header with two carriage returns", "ZELVO-SCRATCH-SPEED-3\r\r\n" + std::string(kKey) + "\n"},
      {"removable flag differs", "ZELVO-SCRATCH-SPEED-3\n6465763a3a31:500107862016:3:true\n" + good},
      {"no second line", "ZELVO-SCRATCH-SPEED-3\n"},
      {"line without tab", head + good + "62 7\n"},
      {"empty line", head + good + "\n"},
      {"odd hex digits", head + "616\t7\n"},
      {"not hex", head + "6g\t7\n"},
      {"key not UTF-8", head + "ff\t7\n"},
      {"key truncated UTF-8", head + "c3\t7\n"},
      {"zero", head + "61\t0\n"},
      {"negative", head + "61\t-5\n"},
      {"above 1000000", head + "61\t1000000.5\n"},
      {"inf", head + "61\tinf\n"},
      {"nan", head + "61\tnan\n"},
      {"overflow", head + "61\t1e400\n"},
      {"empty value", head + "61\t\n"},
      {"Failed", head + "61\tFailed\n"},
      {"trailing space", head + "61\t7 \n"},
      {"leading space", head + "61\t 7\n"},
      {"second tab", head + "61\t7\t8\n"},
      {"hexadecimal float", head + "61\t0x1p3\n"},
      {"repeated identity", head + "6a\t7\n6A\tfailed\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_speed_cache(c.text, kKey), std::nullopt) << c.name;
}

TEST(SpeedCacheTest, ReadChecksTheFileItself) {
  TempFolder tmp;
  const auto file = tmp.path() / "scratch-speed-v2.cache";
  const std::string head = "ZELVO-SCRATCH-SPEED-3\n";

  // Exactly at the size limit, the padding in the set key line.
  const std::string key_at_limit(kSpeedCacheMaxBytes - head.size() - 1, 'k');
  spit(file, head + key_at_limit + "\n");
  ASSERT_EQ(std::filesystem::file_size(file), kSpeedCacheMaxBytes);
  EXPECT_EQ(read_speed_cache(file, key_at_limit), SpeedResults{});
  const std::string key_over = key_at_limit + "k";
  spit(file, head + key_over + "\n");
  EXPECT_EQ(read_speed_cache(file, key_over), std::nullopt);

  // Not UTF-8, even where the parse alone would accept it.
  const std::string latin1_key = "caf\xe9";
  spit(file, head + latin1_key + "\n");
  EXPECT_EQ(parse_speed_cache(head + latin1_key + "\n", latin1_key), SpeedResults{});
  EXPECT_EQ(read_speed_cache(file, latin1_key), std::nullopt);

  // A link to a good file, a folder, nothing at all.
  spit(file, speed_cache_text(kKey, {{"a", 7.0}}));
  EXPECT_EQ(read_speed_cache(file, kKey), (SpeedResults{{"a", 7.0}}));
  const auto link = tmp.path() / "link.cache";
  std::filesystem::create_symlink(file, link);
  EXPECT_EQ(read_speed_cache(link, kKey), std::nullopt);
  EXPECT_EQ(read_speed_cache(tmp.path(), kKey), std::nullopt);
  EXPECT_EQ(read_speed_cache(tmp.path() / "missing.cache", kKey), std::nullopt);
}

TEST(SpeedCacheTest, StoreAndLoadUnderHome) {
  TempFolder tmp;
  EnvVar home("HOME", tmp.path().string());
  const auto folder = tmp.path() / ".cache/zelvo-photo";
  const auto file = folder / "scratch-speed-v2.cache";
  const SpeedResults results = {{"b", 812.25}, {"a", std::nullopt}};

  EXPECT_EQ(load_speed_cache(kKey), std::nullopt);  // no file yet
  const auto creations = IO_CREATIONS.load();
  const auto flushes = IO_FLUSHES.load();
  store_speed_cache(kKey, results);
  EXPECT_EQ(IO_CREATIONS.load() - creations, 1u);
  EXPECT_EQ(IO_FLUSHES.load() - flushes, 1u);

  EXPECT_EQ(slurp(file), "ZELVO-SCRATCH-SPEED-3\n" + std::string(kKey) + "\n61\tfailed\n62\t812.25\n");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"scratch-speed-v2.cache"});
  EXPECT_EQ(load_speed_cache(kKey), results);
  EXPECT_EQ(load_speed_cache("another set"), std::nullopt);

  // The next store replaces the file whole, a file that did not parse too.
  spit(file, "garbage\n");
  EXPECT_EQ(load_speed_cache(kKey), std::nullopt);
  store_speed_cache("", {});
  EXPECT_EQ(slurp(file), "ZELVO-SCRATCH-SPEED-3\n\n");
  EXPECT_EQ(load_speed_cache(""), SpeedResults{});
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"scratch-speed-v2.cache"});
}

TEST(SpeedCacheTest, StoreReplacesAtomically) {
  TempFolder tmp;
  const auto file = tmp.path() / "cache/scratch-speed-v2.cache";
  ASSERT_TRUE(write_speed_cache(file, "k", {{"a", 1.0}}));
  // Someone holding the old file open keeps reading the old content: the
  // new file took the name, the old one was never written over.
  std::ifstream old(file, std::ios::binary);
  struct stat before {};
  ::stat(file.c_str(), &before);
  ASSERT_TRUE(write_speed_cache(file, "k", {{"a", 2.0}}));
  struct stat after {};
  ::stat(file.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino);
  std::stringstream seen;
  seen << old.rdbuf();
  EXPECT_EQ(seen.str(), "ZELVO-SCRATCH-SPEED-3\nk\n61\t1\n");
  EXPECT_EQ(slurp(file), "ZELVO-SCRATCH-SPEED-3\nk\n61\t2\n");
}

TEST(SpeedCacheTest, StoreRefusesWhatIsNotARegularFile) {
  TempFolder tmp;
  const auto folder = tmp.path() / "cache";
  std::filesystem::create_directories(folder);
  const auto target = tmp.path() / "elsewhere.txt";
  spit(target, "precious");
  const auto file = folder / "scratch-speed-v2.cache";

  std::filesystem::create_symlink(target, file);
  auto stored = write_speed_cache(file, kKey, {{"a", 7.0}});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), Error::unavailable("unsafe speed cache"));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(std::filesystem::read_symlink(file), target);
  EXPECT_EQ(slurp(target), "precious");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"scratch-speed-v2.cache"});

  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  stored = write_speed_cache(file, kKey, {});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), Error::unavailable("unsafe speed cache"));
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"scratch-speed-v2.cache"});
}

TEST(SpeedCacheTest, StoreNeedsAParentFolder) {
  const auto stored = write_speed_cache("scratch-speed-v2.cache", kKey, {});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), Error::unavailable("cache parent"));
}

TEST(SpeedCacheTest, StoreFailsWhenTheFolderIsUnusable) {
  TempFolder tmp;
  const auto blocker = tmp.path() / ".cache";
  spit(blocker, "a file where a folder should be");
  const auto stored = write_speed_cache(blocker / "zelvo-photo/scratch-speed-v2.cache", kKey, {});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), Error::Kind::Io);
  EXPECT_EQ(slurp(blocker), "a file where a folder should be");
}

TEST(SpeedCacheTest, NoUsableHomeWritesNothing) {
  TempFolder tmp;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());  // where a relative HOME would land
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"relative"}}) {
    EnvVar home("HOME", value);
    store_speed_cache(kKey, {{"a", 7.0}});
    EXPECT_EQ(load_speed_cache(kKey), std::nullopt);
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(names_in(tmp.path()).empty());
}

TEST(SpeedCacheTest, TemporaryNames) {
  const std::regex form(fmt::format("speed-{}-[0-9]+\\.part", ::getpid()));
  const std::string first = temporary_name("speed");
  const std::string second = temporary_name("speed");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, second);
  EXPECT_TRUE(temporary_name("scratch-speed").starts_with(fmt::format("scratch-speed-{}-", ::getpid())));
}

}  // namespace
}  // namespace zelvo_scratch::probe
