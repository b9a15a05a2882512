#include "zelvo/zelvo-scratch/src/files/block_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "libs/base/crc32.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"

namespace zelvo_scratch::files {
namespace {

using marblewick_testing::EnvVar;
using marblewick_testing::TempFolder;

std::vector<std::byte> pattern(std::size_t n) {
  std::vector<std::byte> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::byte>(i * 7 + i / 5);
  return out;
}

std::vector<std::byte> file_of(const BlockHeader& header, std::span<const std::byte> payload) {
  const HeaderBytes h = header_bytes(header);
  std::vector<std::byte> out(h.size() + payload.size());
  std::memcpy(out.data(), h.data(), h.size());
  if (!payload.empty()) std::memcpy(out.data() + h.size(), payload.data(), payload.size());
  return out;
}

// Recomputes the header CRC-32 after a test changed header bytes, so that a
// later check is the one that fails.
void reseal(std::vector<std::byte>& file) {
  const std::uint32_t crc = marblewick_base::crc32(std::span(file).first(36));
  for (int i = 0; i < 4; ++i) file[36 + i] = static_cast<std::byte>(crc >> (8 * i));
}

std::vector<std::byte> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::byte> out(chars.size());
  std::memcpy(out.data(), chars.data(), chars.size());
  return out;
}

void write_all(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().filename() != ".zelvo-owner") out.push_back(e.path());
  }
  return out;
}

TEST(BlockFileTest, HeaderByteLayout) {
  const BlockHeader header{.codec = 1,
                           .element_size = 4,
                           .decoded_length = 262'144,
                           .payload_length = 0x1234,
                           .crc32 = 0xDEADBEEF};
  const std::uint8_t expected[40] = {
      'Z',  'V',  'S',  'C',  'R',  'A',  'T',  '1',   // magic
      0x01, 0x00, 0x00, 0x00,                          // codec, reserved
      0x04, 0x00, 0x00, 0x00,                          // element size
      0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,  // decoded length
      0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // payload length
      0xef, 0xbe, 0xad, 0xde,                          // CRC-32 of the decoded bytes
      0x3d, 0x20, 0x93, 0x48,                          // CRC-32 of bytes 0 to 35
  };
  const HeaderBytes bytes = header_bytes(header);
  EXPECT_EQ(std::memcmp(bytes.data(), expected, 40), 0);
  EXPECT_EQ(parse_header(bytes).value(), header);
}

TEST(BlockFileTest, EveryDecodeReason) {
  const std::vector<std::byte> tile = pattern(64);
  const Encoded raw = encode(tile, 4);
  ASSERT_EQ(raw.codec, kCodecRaw);
  const BlockHeader good{.codec = kCodecRaw,
                         .element_size = 4,
                         .decoded_length = 64,
                         .payload_length = 64,
                         .crc32 = raw.crc32};
  const std::vector<std::byte> valid = file_of(good, tile);
  ASSERT_EQ(decode_block_file(valid, valid.size(), 64, 4).value(), tile);

  struct Case {
    const char* name;
    std::vector<std::byte> file;
    std::uint64_t recorded = 0;  // 0: the file's own length
    std::uint64_t decoded_length = 64;
    std::size_t element_size = 4;
    const char* reason;
  };
  const auto changed = [&](auto change, bool sealed = true) {
    std::vector<std::byte> f = valid;
    change(f);
    if (sealed) reseal(f);
    return f;
  };
  const auto header_for = [&](BlockHeader h, std::span<const std::byte> payload) {
    return file_of(h, payload);
  };
  BlockHeader long_payload = good;
  long_payload.payload_length = std::numeric_limits<std::uint64_t>::max() - 40;
  BlockHeader short_raw = good;
  short_raw.payload_length = 60;
  BlockHeader lz4_junk = good;
  lz4_junk.codec = kCodecLz4;
  lz4_junk.payload_length = 5;
  const auto junk = std::vector<std::byte>{std::byte{0x10}, std::byte{1}, std::byte{0}, std::byte{0},
                                           std::byte{0}};
  BlockHeader lz4_short = good;
  lz4_short.codec = kCodecLz4;
  const auto runs = std::vector<std::byte>(32, std::byte{1});
  const Encoded runs_lz4 = encode(runs, 0);
  ASSERT_EQ(runs_lz4.codec, kCodecLz4);
  lz4_short.payload_length = runs_lz4.payload.size();
  BlockHeader solid_odd = good;
  solid_odd.codec = kCodecSolid;
  solid_odd.decoded_length = 66;
  solid_odd.payload_length = 4;

  const Case cases[] = {
      {"recorded length differs", valid, valid.size() + 1, 64, 4, "backing file size or type"},
      {"shorter than a header", std::vector<std::byte>(valid.begin(), valid.begin() + 39), 0, 64, 4,
       "truncated header"},
      {"magic", changed([](auto& f) { f[7] = std::byte{'2'}; }), 0, 64, 4, "header checksum or version"},
      {"reserved byte 9", changed([](auto& f) { f[9] = std::byte{1}; }), 0, 64, 4,
       "header checksum or version"},
      {"reserved byte 11", changed([](auto& f) { f[11] = std::byte{1}; }), 0, 64, 4,
       "header checksum or version"},
      {"header checksum", changed([](auto& f) { f[36] ^= std::byte{1}; }, false), 0, 64, 4,
       "header checksum or version"},
      {"a header field without a new checksum", changed([](auto& f) { f[16] = std::byte{65}; }, false),
       0, 64, 4, "header checksum or version"},
      {"codec 3", changed([](auto& f) { f[8] = std::byte{3}; }), 0, 64, 4, "unknown codec"},
      {"decoded length", valid, 0, 128, 4, "block length"},
      {"element size", valid, 0, 64, 3, "block length"},
      {"file longer than its payload",
       [&] { auto f = valid; f.push_back(std::byte{0}); return f; }(), 0, 64, 4, "block length"},
      {"payload length near the largest value", header_for(long_payload, tile), 0, 64, 4, "block length"},
      {"payload above the decoded length", header_for(good, tile), 0, 16, 4, "block length"},
      {"raw payload shorter than the block", header_for(short_raw, std::span(tile).first(60)), 0, 64,
       4, "raw length"},
      {"LZ4 data", header_for(lz4_junk, junk), 0, 64, 4, "LZ4 data"},
      {"LZ4 output shorter than the block", header_for(lz4_short, runs_lz4.payload), 0, 64, 4,
       "decoded length"},
      {"solid block not whole pixels", header_for(solid_odd, std::span(tile).first(4)), 0, 66, 4,
       "solid pixel length"},
      {"pixel checksum", changed([](auto& f) { f[50] ^= std::byte{1}; }, false), 0, 64, 4,
       "pixel checksum"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_block_file(c.file, c.recorded ? c.recorded : c.file.size(),
                                           c.decoded_length, c.element_size);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), Error::damaged(c.reason)) << c.name << ": " << decoded.error().message();
  }
  EXPECT_EQ(decode_block_file(cases[2].file, cases[2].file.size(), 64, 4).error().message(),
            "Scratch block is damaged: header checksum or version. The operation was stopped to "
            "protect the document.");
}

class SessionTest : public ::testing::Test {
 protected:
  std::shared_ptr<Disk> open_disk(const char* name, std::uint64_t quota) {
    const auto folder = tmp_.path() / name;
    std::filesystem::create_directory(folder);
    auto disk = open_session(folder, std::nullopt, true);
    EXPECT_TRUE(disk.has_value()) << disk.error().message();
    (*disk)->quota = quota;
    return *disk;
  }

  TempFolder tmp_;
  EnvVar user_{"USERNAME", "tester"};
};

TEST_F(SessionTest, WritesAndReadsBackABlockFile) {
  const auto disk = open_disk("a", 1 << 20);
  const std::vector<std::byte> tile = pattern(4096);
  const Encoded encoded = encode(tile, 4);
  ASSERT_EQ(encoded.codec, kCodecLz4);
  const std::uint64_t length = 40 + encoded.payload.size();

  const auto creations = IO_CREATIONS.load();
  const auto written_bytes = IO_WRITE_BYTES.load();
  const auto flushes = IO_FLUSHES.load();
  const std::vector<std::shared_ptr<Disk>> disks{disk};
  const auto file = write_block_file(disks, 77, encoded, 4, tile.size());
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_EQ(IO_CREATIONS.load(), creations + 1);
  EXPECT_EQ(IO_WRITE_BYTES.load(), written_bytes + length);
  EXPECT_EQ(IO_FLUSHES.load(), flushes + 1);

  EXPECT_EQ(file->disk, disk);
  EXPECT_EQ(file->length, length);
  EXPECT_EQ(disk->held.load(), length);
  EXPECT_EQ(file->path.parent_path(), disk->session);
  EXPECT_TRUE(std::regex_match(file->path.filename().string(), std::regex("tile-77-[0-9]+\\.block")))
      << file->path;
  EXPECT_EQ(files_in(disk->session), std::vector{file->path});  // no ".part" left
  struct stat st {};
  ASSERT_EQ(::stat(file->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), length);
  const auto on_disk = read_all(file->path);
  EXPECT_EQ(parse_header(std::span(on_disk).first<40>()).value(),
            (BlockHeader{kCodecLz4, 4, 4096, encoded.payload.size(), encoded.crc32}));

  const auto read_bytes = IO_READ_BYTES.load();
  EXPECT_EQ(file->read(tile.size(), 4).value(), tile);
  EXPECT_EQ(IO_READ_BYTES.load(), read_bytes + length);

  file->remove();
  EXPECT_FALSE(std::filesystem::exists(file->path));
  EXPECT_EQ(disk->held.load(), 0u);
  disk->held = 10;
  file->remove();  // a failed unlink leaves the count alone
  EXPECT_EQ(disk->held.load(), 10u);
  disk->held = 0;
}

TEST_F(SessionTest, UniformTileIsA44ByteFile) {
  const auto disk = open_disk("a", 1 << 20);
  std::vector<std::byte> tile(65'536 * 4);
  for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::byte>(i % 4 + 1);
  const std::vector<std::shared_ptr<Disk>> disks{disk};
  const auto file = write_block_file(disks, 1, encode(tile, 4), 4, tile.size());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->length, 44u);
  EXPECT_EQ(std::filesystem::file_size(file->path), 44u);
  EXPECT_EQ(file->read(tile.size(), 4).value(), tile);
}

TEST_F(SessionTest, DisksInOrderUntilTheirQuotaIsReached) {
  const std::vector<std::byte> tile = pattern(100);
  const Encoded raw = encode(tile, 0);
  ASSERT_EQ(raw.codec, kCodecRaw);
  const auto first = open_disk("first", 2 * 140 + 139);  // room for two files
  const auto second = open_disk("second", 3 * 140);      // and three more here
  const std::vector<std::shared_ptr<Disk>> disks{first, second};
  std::vector<DiskBlock> written;
  for (int i = 0; i < 5; ++i) {
    auto file = write_block_file(disks, i, raw, 1, tile.size());
    ASSERT_TRUE(file.has_value()) << i;
    EXPECT_EQ(file->disk, i < 2 ? first : second) << i;
    written.push_back(*file);
  }
  EXPECT_EQ(first->held.load(), 280u);
  EXPECT_EQ(second->held.load(), 420u);

  const auto full = write_block_file(disks, 9, raw, 1, tile.size());
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), Error::full());
  EXPECT_EQ(full.error().message(),
            "Scratch space is full. Free scratch space, choose another disk, or reduce history steps.");
  EXPECT_EQ(write_block_file({}, 9, raw, 1, tile.size()).error(), Error::full());
  for (const DiskBlock& f : written) f.remove();
  EXPECT_EQ(first->held.load() + second->held.load(), 0u);
}

TEST_F(SessionTest, ElementSizeAbove32BitsIsRefused) {
  const auto disk = open_disk("a", 1 << 20);
  const std::vector<std::shared_ptr<Disk>> disks{disk};
  const std::vector<std::byte> tile = pattern(16);
  const auto file = write_block_file(disks, 1, encode(tile, 0), std::size_t{1} << 32, tile.size());
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error(), Error::damaged("pixel size overflow"));
  EXPECT_EQ(disk->held.load(), 0u);  // the reservation went back
  EXPECT_TRUE(files_in(disk->session).empty());
}

TEST_F(SessionTest, ReadBackChecksTheFileItself) {
  const auto disk = open_disk("a", 1 << 20);
  const std::vector<std::shared_ptr<Disk>> disks{disk};
  const std::vector<std::byte> tile = pattern(4096);
  const auto written = write_block_file(disks, 1, encode(tile, 4), 4, tile.size());
  ASSERT_TRUE(written.has_value());
  const DiskBlock file = *written;
  const std::vector<std::byte> original = read_all(file.path);

  // Header checksum broken in place.
  auto broken = original;
  broken[36] ^= std::byte{0xff};
  write_all(file.path, broken);
  EXPECT_EQ(file.read(4096, 4).error(), Error::damaged("header checksum or version"));

  // Cut after the header: the size check comes first.
  write_all(file.path, std::span(original).first(40));
  EXPECT_EQ(file.read(4096, 4).error(), Error::damaged("backing file size or type"));

  // A link in the file's place is not followed.
  std::filesystem::remove(file.path);
  write_all(tmp_.path() / "elsewhere", original);
  std::filesystem::create_symlink(tmp_.path() / "elsewhere", file.path);
  EXPECT_EQ(file.read(4096, 4).error(), Error::damaged("backing file size or type"));

  // Nor is a FIFO opened for a blocking read.
  std::filesystem::remove(file.path);
  ASSERT_EQ(::mkfifo(file.path.c_str(), 0600), 0);
  EXPECT_EQ(file.read(4096, 4).error(), Error::damaged("backing file size or type"));

  // A missing file means the disk is gone.
  std::filesystem::remove(file.path);
  const auto missing = file.read(4096, 4);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            Error::unavailable(disk->base.string() + ": No such file or directory"));

  write_all(file.path, original);
  EXPECT_EQ(file.read(4096, 4).value(), tile);
  file.remove();
}

}  // namespace
}  // namespace zelvo_scratch::files
