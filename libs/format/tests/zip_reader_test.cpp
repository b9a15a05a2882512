#include "libs/format/tests/run_tool.hpp"
#include "libs/format/tests/zip_test_support.hpp"
#include "libs/format/zip.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace marblewick_format::zip {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::central_record;
using testing::end_record;
using testing::local_header;
using testing::method_archive;
using testing::raw_deflate;
using testing::set_u16;
using testing::set_u32;
using testing::stored_archive;

constexpr std::uint64_t kAny = 1 << 20;

TEST(ZipReader, RoundTripsTheWriter) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"manifest.json", "{}"}, {"thumb.png", std::string(1000, 't')}, {"blobs/e.zst", ""}};
  const Bytes archive = stored_archive(entries);
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), entries.size());
  for (const auto& [name, data] : entries) {
    const auto read = reader->read_by_name(name, kAny);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, bytes_of(data)) << name;
  }
  EXPECT_EQ(reader->entries()[0].data_offset, 43u);
}

TEST(ZipReader, SmallestArchive) {
  const Bytes empty = stored_archive({});
  ASSERT_EQ(empty.size(), 22u);
  const auto reader = ZipReader::open(empty);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->entries().empty());
  EXPECT_EQ(reader->find(""), nullptr);
}

TEST(ZipReader, CommentsAndTheEndRecordSearch) {
  Bytes archive = stored_archive({{"a", "1"}});
  // A comment that itself holds an end-record signature: the record it
  // starts fails the other tests, so the real one is found below it.
  const Bytes comment = {'x', 0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 'y'};
  set_u16(archive, end_record(archive) + 20, static_cast<std::uint16_t>(comment.size()));
  archive.insert(archive.end(), comment.begin(), comment.end());
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader) << reader.error().message();
  EXPECT_EQ(*reader->read_by_name("a", kAny), bytes_of("1"));

  // A comment holding a whole end record that meets all three tests (it
  // reaches the end of the bytes and its empty directory ends where it
  // starts): the highest such record is the one taken.
  Bytes decoy = stored_archive({{"a", "1"}});
  const std::size_t inner = decoy.size();
  set_u16(decoy, end_record(decoy) + 20, 22);
  const Bytes inner_record = {0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0,
                              0,    0,    0,    0,    0, 0, 0, 0, 0, 0};
  decoy.insert(decoy.end(), inner_record.begin(), inner_record.end());
  set_u32(decoy, inner + 16, static_cast<std::uint32_t>(inner));
  const auto misled = ZipReader::open(decoy);
  ASSERT_TRUE(misled) << misled.error().message();
  EXPECT_TRUE(misled->entries().empty());

  // The longest comment still lets the search reach the record.
  Bytes longest = stored_archive({{"a", "1"}});
  set_u16(longest, end_record(longest) + 20, 0xFFFF);
  longest.resize(longest.size() + 0xFFFF, 'c');
  EXPECT_TRUE(ZipReader::open(longest));
}

TEST(ZipReader, DuplicateNamesFindTheFirst) {
  const Bytes archive = stored_archive({{"a", "first"}, {"b", "x"}, {"a", "second"}});
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 3u);
  EXPECT_EQ(reader->find("a"), &reader->entries()[0]);
  EXPECT_EQ(*reader->read_by_name("a", kAny), bytes_of("first"));
  EXPECT_EQ(*reader->read(reader->entries()[2], kAny), bytes_of("second"));
}

TEST(ZipReader, InvalidUtf8NamesAreIndexedReplaced) {
  Bytes archive = stored_archive({{"aXb", "1"}});
  archive.at(local_header(archive, 0) + 31) = 0xFF;
  archive.at(central_record(archive, 0) + 47) = 0xFF;
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->entries()[0].name, "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(reader->find("a\xFF" "b"), nullptr);
  EXPECT_NE(reader->find("a\xEF\xBF\xBD" "b"), nullptr);
}

TEST(ZipReader, LocalLengthsPlaceTheData) {
  // A local extra field the directory does not mention moves the data.
  Bytes archive = stored_archive({{"a", "1234"}});
  const std::size_t local = local_header(archive, 0);
  set_u16(archive, local + 28, 2);  // local extra length: "12" becomes the extra field
  set_u32(archive, central_record(archive, 0) + 20, 2);
  set_u32(archive, central_record(archive, 0) + 24, 2);
  set_u32(archive, central_record(archive, 0) + 16, 0x9406837a);  // CRC-32 of "34"
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader) << reader.error().message();
  EXPECT_EQ(reader->entries()[0].data_offset, 33u);
  EXPECT_EQ(*reader->read_by_name("a", kAny), bytes_of("34"));
}

TEST(ZipReader, DeflatedEntries) {
  const std::string text(100000, 'z');
  const Bytes archive = method_archive("d", raw_deflate(text), 8, text, text.size());
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader);
  EXPECT_EQ(*reader->read_by_name("d", kAny), bytes_of(text));
  for (const auto& empty : {method_archive("e", raw_deflate(""), 8, "", 0),
                            method_archive("e", {}, 0, "", 0)}) {
    const auto r = ZipReader::open(empty);
    ASSERT_TRUE(r);
    const auto read = r->read_by_name("e", 0);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read->empty());
  }
}

TEST(ZipReader, ReadsPythonZipfileArchives) {
  const auto python = testing::find_program("python3");
  if (!python) GTEST_SKIP() << "python3 not found";
  marblewick_testing::TempFolder folder("mw-zip");
  // Deflated entries written to an unseekable stream, so that each carries
  // a data descriptor (flag bit 3) and its local header holds no sizes.
  const std::string script = R"(
import io, sys, zipfile
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
with open(sys.argv[1], 'wb') as f:
    with zipfile.ZipFile(Unseekable(f), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('text/a.txt', 'hello ' * 5000)
        z.writestr('empty', b'')
        z.writestr('stored.bin', bytes(range(256)), compress_type=zipfile.ZIP_STORED)
        z.writestr('\u00e9t\u00e9.txt', 'summer')
)";
  const auto path = folder.path() / "python.zip";
  const auto made = testing::run_tool(*python, {"-c", script, path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  std::ifstream in(path, std::ios::binary);
  const Bytes archive((std::istreambuf_iterator<char>(in)), {});

  ASSERT_GT(archive.size(), 8u);
  EXPECT_NE(archive[6] & 0x08, 0) << "the first entry has no data descriptor";

  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader) << reader.error().message();
  ASSERT_EQ(reader->entries().size(), 4u);
  EXPECT_EQ(reader->entries()[0].method, 8);
  std::string hello;
  for (int i = 0; i < 5000; ++i) hello += "hello ";
  EXPECT_EQ(*reader->read_by_name("text/a.txt", kAny), bytes_of(hello));
  EXPECT_TRUE(reader->read_by_name("empty", kAny)->empty());
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(*reader->read_by_name("stored.bin", kAny), all);
  EXPECT_EQ(*reader->read_by_name("\xC3\xA9t\xC3\xA9.txt", kAny), bytes_of("summer"));
}

TEST(ZipReader, MaximumIsInclusive) {
  const Bytes archive = stored_archive({{"a", "12345"}});
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->read_by_name("a", 5));
  const auto over = reader->read_by_name("a", 4);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), FormatError::limit_exceeded("zip entry `a` is 5 bytes (max 4)"));
  // Refused before decoding: even an undecodable entry gives the limit.
  const Bytes garbage = method_archive("g", {0x07}, 8, "xxxxxx", 6);
  EXPECT_EQ(ZipReader::open(garbage)->read_by_name("g", 5).error(),
            FormatError::limit_exceeded("zip entry `g` is 6 bytes (max 5)"));
}

TEST(ZipReader, FieldReads) {
  const Bytes bytes = {1, 2, 3, 4, 5};
  EXPECT_EQ(*u16_at(bytes, 3), 0x0504);
  EXPECT_EQ(*u32_at(bytes, 1), 0x05040302u);
  EXPECT_EQ(u16_at(bytes, 4).error(), FormatError::corrupt("truncated zip"));
  EXPECT_EQ(u32_at(bytes, 2).error(), FormatError::corrupt("truncated zip"));
  EXPECT_EQ(u32_at(bytes, UINT64_MAX - 1).error(), FormatError::corrupt("truncated zip"));
}

// Archives that must not open.
TEST(ZipReader, OpeningErrors) {
  using Craft = std::function<Bytes()>;
  const auto one = [] { return stored_archive({{"a", "data"}}); };
  const struct {
    const char* what;
    Craft craft;
    const char* text;
  } cases[] = {
      {"21 bytes", [] { return Bytes(21, 0); }, "not a zip archive (too short)"},
      {"22 zero bytes", [] { return Bytes(22, 0); }, "zip end-of-central-directory not found"},
      {"a byte after the end record",
       [&] {
         Bytes b = one();
         b.push_back(0);
         return b;
       },
       "zip end-of-central-directory not found"},
      {"comment length disagrees",
       [&] {
         Bytes b = one();
         set_u16(b, end_record(b) + 20, 3);
         b.insert(b.end(), {'a', 'b'});
         return b;
       },
       "zip end-of-central-directory not found"},
      {"bytes in front",
       [&] {
         Bytes b = one();
         b.insert(b.begin(), {'P', 'K'});
         return b;
       },
       "zip end-of-central-directory not found"},
      {"ZIP64 end records before the end record",
       [&] {
         Bytes b = one();
         const Bytes zip64(56 + 20, 0);
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(end_record(b)), zip64.begin(), zip64.end());
         return b;
       },
       "zip end-of-central-directory not found"},
      {"a local header beyond the bytes",
       [&] {
         Bytes b = one();
         set_u32(b, central_record(b, 0) + 42, 0xFFFFFF00);
         return b;
       },
       "truncated zip"},
      {"more records declared than the directory holds",
       [&] {
         Bytes b = one();
         set_u16(b, end_record(b) + 10, 2);
         return b;
       },
       "truncated zip central directory entry"},
      {"bad directory signature",
       [&] {
         Bytes b = one();
         b.at(central_record(b, 0) + 3) = 0;
         return b;
       },
       "bad zip central directory entry"},
      {"name passes the directory",
       [&] {
         Bytes b = one();
         set_u16(b, central_record(b, 0) + 28, 2);
         return b;
       },
       "zip entry name out of range"},
      {"encrypted",
       [&] {
         Bytes b = one();
         set_u16(b, central_record(b, 0) + 8, 0x0801);
         return b;
       },
       "encrypted zip entries"},
      {"extra field passes the directory",
       [&] {
         Bytes b = one();
         set_u16(b, central_record(b, 0) + 30, 1);
         return b;
       },
       "zip central directory entry out of range"},
      {"comment passes the directory",
       [&] {
         Bytes b = one();
         set_u16(b, central_record(b, 0) + 32, 1);
         return b;
       },
       "zip central directory entry out of range"},
      {"bad local signature",
       [&] {
         Bytes b = one();
         b.at(local_header(b, 0)) = 'Q';
         return b;
       },
       "bad zip local header"},
      {"compressed size passes the end",
       [&] {
         Bytes b = one();
         set_u32(b, central_record(b, 0) + 20, 0xFFFFFFFF);
         return b;
       },
       "zip entry `a` out of range"},
      {"local extra length moves the data past the end",
       [&] {
         Bytes b = one();
         set_u16(b, local_header(b, 0) + 28, 0xFFFF);
         return b;
       },
       "zip entry `a` out of range"},
  };
  for (const auto& c : cases) {
    const Bytes bytes = c.craft();
    const auto reader = ZipReader::open(bytes);
    ASSERT_FALSE(reader) << c.what;
    EXPECT_EQ(reader.error(), FormatError::corrupt(c.text)) << c.what;
  }
}

// Archives that open but whose entry does not read.
TEST(ZipReader, ReadingErrors) {
  const std::string text = "hello, hello, hello, hello";
  const Bytes deflated = raw_deflate(text);
  const Bytes cut(deflated.begin(), deflated.begin() + static_cast<std::ptrdiff_t>(deflated.size() / 2));
  const struct {
    const char* what;
    Bytes archive;
    FormatError error;
  } cases[] = {
      {"unknown method", method_archive("a", bytes_of("x"), 12, "x", 1),
       FormatError::unsupported("zip compression method 12 for `a`")},
      {"stored sizes differ", method_archive("a", bytes_of("xy"), 0, "xy", 3),
       FormatError::corrupt("zip entry `a` has wrong size")},
      {"deflate longer than declared", method_archive("a", deflated, 8, text, text.size() - 1),
       FormatError::corrupt("zip entry `a` has wrong size")},
      {"deflate shorter than declared", method_archive("a", deflated, 8, text, text.size() + 1),
       FormatError::corrupt("zip entry `a` has wrong size")},
      {"deflate cut short", method_archive("a", cut, 8, text, text.size()),
       FormatError::corrupt("zip entry `a`: incomplete deflate stream")},
      {"deflate error", method_archive("a", {0x07}, 8, text, text.size()),
       FormatError::corrupt("zip entry `a`: invalid block type")},
      {"stored checksum", method_archive("a", bytes_of("xy"), 0, "yx", 2),
       FormatError::corrupt("zip entry `a` failed its CRC check")},
      {"deflated checksum", method_archive("a", deflated, 8, "other", text.size()),
       FormatError::corrupt("zip entry `a` failed its CRC check")},
  };
  for (const auto& c : cases) {
    const auto reader = ZipReader::open(c.archive);
    ASSERT_TRUE(reader) << c.what << ": " << reader.error().message();
    const auto read = reader->read_by_name("a", kAny);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
    // A failed read leaves the reader usable.
    EXPECT_EQ(reader->read_by_name("a", kAny).error(), c.error) << c.what;
  }

  const Bytes archive = stored_archive({{"a", "x"}});
  const auto reader = ZipReader::open(archive);
  EXPECT_EQ(reader->read_by_name("b", kAny).error(), FormatError::corrupt("missing `b`"));
  // An entry whose data lies outside this reader's bytes.
  Entry foreign = reader->entries()[0];
  foreign.data_offset = archive.size();
  EXPECT_EQ(reader->read(foreign, kAny).error(), FormatError::corrupt("zip entry `a` out of range"));
  foreign.data_offset = UINT64_MAX;
  EXPECT_EQ(reader->read(foreign, kAny).error(), FormatError::corrupt("zip entry `a` out of range"));
}

TEST(ZipReader, OverLongDeflateStopsOneBytePastTheDeclaredSize) {
  // 1 MiB of zeros declared as 10 bytes: the decoder is never asked for
  // more than the declared size plus one.
  const std::string zeros(1 << 20, '\0');
  const Bytes archive = method_archive("a", raw_deflate(zeros), 8, zeros, 10);
  const auto reader = ZipReader::open(archive);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->read_by_name("a", kAny).error(),
            FormatError::corrupt("zip entry `a` has wrong size"));
}

}  // namespace
}  // namespace marblewick_format::zip
