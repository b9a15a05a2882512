// DNGs written by tifffile (an independent TIFF writer, run through a
// checked-in script) decode to the samples the script wrote.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/raw/dng.hpp"

namespace marblewick_raw::dng {
namespace {

namespace fs = std::filesystem;

const char* kPython = "/usr/bin/python3";

bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool has_tifffile() { return run({kPython, "-c", "import numpy, tifffile"}); }

TEST(RawTifffile, DecodesIndependentDngs) {
  if (!has_tifffile()) GTEST_SKIP() << "tifffile is not installed";
  fs::path script = "tests/tools/write_reference_dng.py";
  if (!fs::exists(script)) script = fs::path(__FILE__).parent_path() / "tools/write_reference_dng.py";
  ASSERT_TRUE(fs::exists(script));
  const fs::path out = fs::temp_directory_path() / ("raw_tifffile_" + std::to_string(getpid()) + ".dng");
  const std::uint32_t w = 10, h = 7;
  for (const char* mode : {"none", "deflate"}) {
    ASSERT_TRUE(run({kPython, fs::absolute(script).string(), out.string(), mode, std::to_string(w), std::to_string(h)}));
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(out);
    auto s = decode(*tiff::Tiff::from_header(bytes), Limits{1 << 20, 1 << 24, 4096, 4096});
    ASSERT_TRUE(s) << mode << ": " << s.error().message();
    ASSERT_EQ(s->samples.size(), std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        ASSERT_EQ(s->samples[y * w + x], (x * 97 + y * 1013) % 65536) << mode << " " << x << "," << y;
      }
    }
    EXPECT_EQ(s->cfa, sensor::Cfa::bayer("RGGB"));
  }
}

}  // namespace
}  // namespace marblewick_raw::dng
