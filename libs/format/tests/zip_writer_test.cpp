#include "libs/format/tests/run_tool.hpp"
#include "libs/format/tests/zip_test_support.hpp"
#include "libs/format/zip.hpp"
#include "libs/format/zip/limits.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <vector>

namespace marblewick_format::zip {
namespace {

using testing::Bytes;
using testing::span_of;
using testing::stored_archive;

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
  const auto archive = ZipWriter().finish();
  ASSERT_TRUE(archive);
  const Bytes expected{0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(*archive, expected);
}

TEST(ZipWriter, LayoutOfOneEntry) {
  const Bytes archive = stored_archive({{"manifest.json", "{}"}});
  const Bytes name = testing::bytes_of("manifest.json");
  Bytes expected = {
      // local header
      0x50, 0x4b, 0x03, 0x04, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 33, 0,
      0x43, 0xbf, 0xa6, 0xa3,  // CRC-32 of "{}"
      2, 0, 0, 0, 2, 0, 0, 0, 13, 0, 0, 0};
  expected.insert(expected.end(), name.begin(), name.end());
  expected.insert(expected.end(), {'{', '}'});
  const Bytes central = {
      0x50, 0x4b, 0x01, 0x02, 20, 0, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 33, 0,
      0x43, 0xbf, 0xa6, 0xa3, 2, 0, 0, 0, 2, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0,
      0, 0, 0, 0};  // local header at offset 0
  expected.insert(expected.end(), central.begin(), central.end());
  expected.insert(expected.end(), name.begin(), name.end());
  const Bytes end = {0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0,
                     59, 0, 0, 0,   // directory size: 46 + 13
                     45, 0, 0, 0,   // directory offset: 30 + 13 + 2
                     0, 0};
  expected.insert(expected.end(), end.begin(), end.end());
  EXPECT_EQ(archive, expected);
  // The manifest's data starts at 43: 30 bytes of header and 13 of name.
  EXPECT_EQ(archive[43], '{');
}

TEST(ZipWriter, EntriesKeepTheirOrderAndOffsets) {
  const Bytes archive = stored_archive({{"mimetype", "image/openraster"}, {"b", ""}, {"a", "xyz"}});
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 3u);
  EXPECT_EQ(reader->entries()[0].name, "mimetype");
  EXPECT_EQ(reader->entries()[0].data_offset, 38u);
  EXPECT_EQ(reader->entries()[1].name, "b");
  EXPECT_EQ(reader->entries()[1].data_offset, 38u + 16 + 31);
  EXPECT_EQ(reader->entries()[2].name, "a");
  EXPECT_EQ(reader->entries()[2].crc32, 0xeb8eba67u);  // "xyz"
  for (const auto& entry : reader->entries()) EXPECT_EQ(entry.method, 0);
}

TEST(ZipWriter, LimitsStopOneShortOfTheZip64Markers) {
  const auto count = FormatError::unsupported("more than 65535 zip entries (ZIP64 not supported)");
  const auto entry = FormatError::unsupported("zip entry over 4 GiB");
  const auto archive = FormatError::unsupported("zip over 4 GiB");
  const auto name = FormatError::unsupported("zip entry name over 65535 bytes");
  const struct {
    std::uint64_t entries, archive_bytes, name_bytes, data_bytes;
    std::optional<FormatError> expected;
  } adds[] = {
      {0, 0, 1, 0, std::nullopt},
      {65533, 0, 1, 0, std::nullopt},
      {65534, 0, 1, 0, count},
      {65535, 0, 1, 0, count},
      {0, 0, 1, 0xFFFFFFFE, std::nullopt},
      {0, 0, 1, 0xFFFFFFFF, entry},
      {0, 0, 1, 0x100000000, entry},
      {0, 0xFFFFFFFE, 1, 0, std::nullopt},
      {0, 0xFFFFFFFF, 1, 0, archive},
      {0, 0, 65535, 0, std::nullopt},
      {0, 0, 65536, 0, name},
      // The first limit passed, in the order count, data, offset, name.
      {65534, 0xFFFFFFFF, 65536, 0xFFFFFFFF, count},
      {0, 0xFFFFFFFF, 65536, 0xFFFFFFFF, entry},
      {0, 0xFFFFFFFF, 65536, 0, archive},
  };
  for (const auto& c : adds) {
    EXPECT_EQ(check_add(c.entries, c.archive_bytes, c.name_bytes, c.data_bytes), c.expected)
        << c.entries << " " << c.archive_bytes << " " << c.name_bytes << " " << c.data_bytes;
  }
  const struct {
    std::uint64_t archive_bytes, directory_bytes;
    std::optional<FormatError> expected;
  } finishes[] = {
      {0, 0, std::nullopt},
      {0xFFFFFFFE, 0xFFFFFFFE, std::nullopt},
      {0xFFFFFFFF, 0, archive},
      {0, 0xFFFFFFFF, archive},
  };
  for (const auto& c : finishes) {
    EXPECT_EQ(check_finish(c.archive_bytes, c.directory_bytes), c.expected)
        << c.archive_bytes << " " << c.directory_bytes;
  }
}

TEST(ZipWriter, EntryCountLimitOnARealWriter) {
  ZipWriter writer;
  for (int i = 0; i < 65534; ++i) ASSERT_TRUE(writer.add(fmt::format("e/{}", i), {}));
  const auto refused = writer.add("one-more", {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "unsupported .mwick feature: more than 65535 zip entries (ZIP64 not supported)");
  const auto archive = std::move(writer).finish();
  ASSERT_TRUE(archive);
  const auto reader = ZipReader::open(*archive);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->entries().size(), 65534u);
  EXPECT_NE(reader->find("e/65533"), nullptr);
  EXPECT_EQ(reader->find("one-more"), nullptr);
}

TEST(ZipWriter, NameLengthLimitOnARealWriter) {
  ZipWriter writer;
  EXPECT_TRUE(writer.add(std::string(65535, 'n'), span_of("x")));
  const auto refused = writer.add(std::string(65536, 'n'), span_of("x"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), FormatError::unsupported("zip entry name over 65535 bytes"));
  const auto archive = std::move(writer).finish();
  ASSERT_TRUE(archive);
  const auto reader = ZipReader::open(*archive);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 1u);
  EXPECT_EQ(reader->entries()[0].name.size(), 65535u);
}

TEST(ZipWriter, EntryNames) {
  for (const char* good :
       {"manifest.json", "composite/preview.png", "tiles/ab.zst", "a/b/c", ".hidden", "a..b",
        "...", "d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC", "mimetype"}) {
    EXPECT_FALSE(check_entry_name(good)) << good;
  }
  const struct {
    std::string name;
    std::string shown;
  } bad[] = {
      {"", ""},
      {"/etc/passwd", "/etc/passwd"},
      {"a\\b", "a\\b"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"a//b", "a//b"},
      {"a/", "a/"},
      {"./a", "./a"},
      {"a/./b", "a/./b"},
      {"../a", "../a"},
      {"a/..", "a/.."},
      {".", "."},
      {"..", ".."},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong '/'
  };
  for (const auto& c : bad) {
    const auto error = check_entry_name(c.name);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind(), FormatError::Unsupported);
    EXPECT_EQ(error->text(), "invalid zip entry name `" + c.shown + "`");
  }
}

TEST(ZipWriter, RefusedAddLeavesTheWriterUnchanged) {
  ZipWriter writer;
  ASSERT_TRUE(writer.add("a", span_of("1")));
  const auto refused = writer.add("../escape", span_of("evil"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "unsupported .mwick feature: invalid zip entry name `../escape`");
  ASSERT_TRUE(writer.add("b", span_of("2")));
  const auto archive = std::move(writer).finish();
  ASSERT_TRUE(archive);
  EXPECT_EQ(*archive, stored_archive({{"a", "1"}, {"b", "2"}}));
}

// A native document's entries, with an empty one and non-ASCII names.
const std::vector<std::pair<std::string, std::string>> kDocumentEntries = {
    {"manifest.json", R"({"format":1,"layers":[]})"},
    {"thumb.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\0')},
    {"composite/preview.png", std::string(5000, 'p')},
    {"blobs/0a1b.zst", ""},
    {"tiles/ff00.zst", std::string(70000, '\x7f')},
    {"donn\xC3\xA9" "es/\xE2\x82\xAC.bin", "euro"},
};

std::filesystem::path write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(ZipWriter, PassesPythonZipfile) {
  const auto python = testing::find_program("python3");
  if (!python) GTEST_SKIP() << "python3 not found";
  marblewick_testing::TempFolder folder("mw-zip");
  const auto path = write_file(folder.path() / "doc.mwick", stored_archive(kDocumentEntries));
  // Every entry stored, flagged UTF-8, dated 1980-01-01, CRC-checked, in order.
  const std::string script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None, z.testzip()
    infos = z.infolist()
    assert [i.filename for i in infos] == sys.argv[2:], [i.filename for i in infos]
    for i in infos:
        assert i.compress_type == zipfile.ZIP_STORED, i.compress_type
        assert i.flag_bits & 0x0800, hex(i.flag_bits)
        assert i.date_time == (1980, 1, 1, 0, 0, 0), i.date_time
        assert i.extra == b'' and i.comment == b''
    assert z.read('tiles/ff00.zst') == b'\x7f' * 70000
print('ok')
)";
  std::vector<std::string> args{"-c", script, path.string()};
  for (const auto& [name, data] : kDocumentEntries) args.push_back(name);
  const auto result = testing::run_tool(*python, args);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output, "ok\n");
}

TEST(ZipWriter, PassesUnzipTest) {
  const auto unzip = testing::find_program("unzip");
  if (!unzip) GTEST_SKIP() << "unzip not found";
  marblewick_testing::TempFolder folder("mw-zip");
  const auto path = write_file(folder.path() / "doc.mwick", stored_archive(kDocumentEntries));
  const auto result = testing::run_tool(*unzip, {"-t", path.string()});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("No errors detected"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace marblewick_format::zip
