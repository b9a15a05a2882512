// Files this codec writes, read by independent readers: psd-tools (run
// with the system's own /usr/bin/python3) must see the records, blocks and
// decoded channels our own reading sees, and ImageMagick's composite of
// the merged image must equal ours pixel for pixel. Skipped when a reader
// is not installed.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "libs/psd/file.hpp"
#include "libs/psd/tests/container_fixtures.hpp"

extern char** environ;

namespace marblewick_psd {
namespace {

using fixtures::Bytes;
using fixtures::key;
namespace fs = std::filesystem;

const fs::path kPython = "/usr/bin/python3";
const fs::path kConvert = "/usr/bin/convert";

// Runs `program` with `args` (no shell, standard input closed); its
// standard output, or nothing when it could not run or failed.
std::optional<std::string> run(const fs::path& program, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<std::string> text{program.string()};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

bool has_psd_tools() {
  return fs::exists(kPython) && run(kPython, {"-c", "import psd_tools"}).has_value();
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "psd-interop-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

layer::LayerRecord layer_record(const layer::Rect& rect, std::string_view name,
                                tagged::BlendMode mode, compression::Compression::Kind kind,
                                std::uint16_t depth, bool psb, std::uint8_t seed) {
  layer::LayerRecord rec;
  rec.rect = rect;
  const auto w = std::uint64_t(rect.right - rect.left);
  const auto h = std::uint64_t(rect.bottom - rect.top);
  for (const std::int16_t id : {-1, 0, 1, 2})
    rec.channels.push_back(fixtures::channel(id, kind, w, h, std::uint8_t(seed + 31 * id), depth, psb));
  rec.blend = tagged::BlendKey::known(mode);
  rec.blending_ranges = layer::BlendingRanges::full(3);
  rec.pascal_name = fixtures::text(name);
  rec.blocks = {tagged::TaggedBlock::unicode_name(name),
                fixtures::block("lyid", fixtures::be32(seed))};
  return rec;
}

// An opaque RGB image of 6 x 4 pixels with two layers.
file::PsdFile interop_file(std::uint16_t depth, bool psb) {
  file::PsdFile f;
  f.header = {psb, {}, 3, 4, 6, depth, header::ColorMode::from_code(3)};
  f.resources = {resources::version_info_resource(true)};
  f.layer_info = layer::LayerInfo{};
  auto base = layer_record({0, 0, 4, 6}, "Base", tagged::BlendMode::Multiply,
                           compression::Compression::Rle, depth, psb, 10);
  base.opacity = 128;
  base.flags = 0x08;
  auto top = layer_record({1, 2, 3, 5}, "Top", tagged::BlendMode::Screen,
                          compression::Compression::Zip, depth, psb, 70);
  top.clipping = 1;
  top.flags = 0x0A;
  f.layer_info->records = {base, top};
  f.global_mask_info = Bytes{};
  f.merged.compression = compression::Compression::from_code(1);
  f.merged.data = compression::encode_planes(f.merged.compression,
                                             fixtures::merged_planes(f.header, 5),
                                             {3, 6, 4, depth, psb})
                      .value();
  return f;
}

// What psd-tools should print, from our own reading of the bytes.
std::string expected_dump(const Bytes& bytes) {
  io::Reader r(bytes);
  auto read = file::PsdFile::from_bytes_and_merged_recovering(
      r, [](const file::PsdFile&) { return true; }, [](tagged::Key) { return false; });
  EXPECT_TRUE(read) << read.error().message();
  if (!read) return {};
  const file::PsdFile& f = read->first;
  std::ostringstream out;
  const header::Header& h = f.header;
  out << "header " << h.version() << ' ' << h.channels << ' ' << h.height << ' ' << h.width << ' '
      << h.depth << ' ' << h.mode.code() << '\n';
  out << "count " << f.layer_info->records.size() << '\n';
  int i = 0;
  for (const layer::LayerRecord& rec : f.layer_info->records) {
    const auto blend = rec.blend.bytes();
    out << "layer " << i << " rect=" << rec.rect.top << ',' << rec.rect.left << ','
        << rec.rect.bottom << ',' << rec.rect.right << " opacity=" << int(rec.opacity)
        << " blend=" << std::string(blend.begin(), blend.end()) << " clipping=" << int(rec.clipping)
        << " flags=" << int(rec.flags) << " name=" << io::decode_legacy_name(rec.pascal_name)
        << '\n';
    for (const tagged::TaggedBlock& b : rec.blocks) {
      out << "block " << i << ' ' << std::string(b.key.begin(), b.key.end()) << ' ';
      const auto value = b.parsed().value();
      if (const auto* name = std::get_if<tagged::UnicodeName>(&*value)) out << name->text;
      if (const auto* id = std::get_if<tagged::LayerId>(&*value)) out << id->id;
      out << '\n';
    }
    for (const layer::ChannelData& ch : rec.channels)
      out << "channel " << i << ' ' << ch.id << ' ' << hex(rec.decode_channel(ch.id, h.depth, h.large).value()) << '\n';
    ++i;
  }
  const Bytes& planes = read->second.planes;
  const std::size_t plane_len = planes.size() / h.channels;
  for (std::size_t c = 0; c < h.channels; ++c) {
    out << "merged " << c << ' '
        << hex(Bytes(planes.begin() + c * plane_len, planes.begin() + (c + 1) * plane_len)) << '\n';
  }
  return out.str();
}

TEST(Interop, PsdToolsReadsOurPsdAndPsb) {
  if (!has_psd_tools()) GTEST_SKIP() << "psd-tools is not installed";
  // Tests run in the library's folder; the source path is the fallback
  // when the binary is started elsewhere.
  fs::path script = "tests/psd_tools_dump.py";
  if (!fs::exists(script)) script = fs::path(__FILE__).parent_path() / "psd_tools_dump.py";
  ASSERT_TRUE(fs::exists(script)) << "no psd_tools_dump.py";
  script = fs::absolute(script);
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const auto& [depth, psb] : {std::pair<std::uint16_t, bool>{8, false}, {16, true}}) {
    const Bytes bytes = interop_file(depth, psb).to_bytes().value();
    const fs::path path = dir.path() / (psb ? "out.psb" : "out.psd");
    write_file(path, bytes);
    const auto dump = run(kPython, {script.string(), path.string()});
    ASSERT_TRUE(dump) << "psd-tools could not read " << path;
    EXPECT_EQ(*dump, expected_dump(bytes)) << "depth " << depth;
  }
}

TEST(Interop, ImageMagickCompositesLikeUs) {
  if (!fs::exists(kConvert)) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Full opacity: ImageMagick multiplies a layer's opacity into the
  // transparency it returns.
  file::PsdFile f = interop_file(8, false);
  for (layer::LayerRecord& rec : f.layer_info->records) rec.opacity = 255;
  write_file(dir.path() / "out.psd", f.to_bytes().value());
  const fs::path rgba = dir.path() / "merged.rgba";
  ASSERT_TRUE(run(kConvert, {(dir.path() / "out.psd").string() + "[0]", "-depth", "8",
                             "rgba:" + rgba.string()}))
      << "convert failed";
  const auto ours = f.composite_rgba8();
  ASSERT_TRUE(ours) << ours.error().message();
  EXPECT_EQ(read_file(rgba), ours->pixels);

  // Each layer, [1] the bottom one: its colour channels with the layer's
  // transparency, at the layer's own size.
  for (std::size_t i = 0; i < f.layer_info->records.size(); ++i) {
    const layer::LayerRecord& rec = f.layer_info->records[i];
    const fs::path layer_rgba = dir.path() / ("layer" + std::to_string(i) + ".rgba");
    ASSERT_TRUE(run(kConvert, {(dir.path() / "out.psd").string() + "[" + std::to_string(i + 1) + "]",
                               "-depth", "8", "rgba:" + layer_rgba.string()}));
    Bytes expected;
    std::vector<Bytes> planes;
    for (const std::int16_t id : {0, 1, 2, -1}) planes.push_back(rec.decode_channel(id, 8, false).value());
    for (std::size_t p = 0; p < planes[0].size(); ++p)
      for (const Bytes& plane : planes) expected.push_back(plane[p]);
    EXPECT_EQ(read_file(layer_rgba), expected) << "layer " << i;
  }
}

}  // namespace
}  // namespace marblewick_psd
