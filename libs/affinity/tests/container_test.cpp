#include "libs/affinity/container.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "libs/affinity/tests/container_fixture.hpp"

namespace marblewick_affinity::container {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::ContainerBuilder;
using testing::Record;

constexpr ReadLimits kLimits{};

Error open_error(const Bytes& file, ReadLimits limits = kLimits) {
  auto a = Archive::open(file, limits);
  EXPECT_FALSE(a.has_value());
  return a ? Error{} : a.error();
}

Bytes counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = std::byte(i * 7 + 3);
  return b;
}

TEST(AffinityContainer, HeaderChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    Error error;
  };
  const Case cases[] = {
      {"no signature", [](Bytes& b) { b[3] = std::byte{0x42}; }, Error::damaged("missing container signature")},
      {"3 bytes", [](Bytes& b) { b.resize(3); }, Error::damaged("missing container signature")},
      {"7 bytes", [](Bytes& b) { b.resize(7); }, Error::damaged("truncated data")},
      {"version 7", [](Bytes& b) { testing::patch(b, 4, 7, 2); }, Error::unsupported("unknown container version")},
      {"version 13", [](Bytes& b) { testing::patch(b, 4, 13, 2); }, Error::unsupported("unknown container version")},
      {"variant 1", [](Bytes& b) { testing::patch(b, 6, 1, 2); }, Error::unsupported("container variant")},
      {"variant 2", [](Bytes& b) { testing::patch(b, 6, 2, 2); }, Error::unsupported("container variant")},
      {"11 bytes", [](Bytes& b) { b.resize(11); }, Error::damaged("truncated data")},
      {"library", [](Bytes& b) { b[8] = std::byte{'x'}; },
       Error::unsupported("this AF file is a library (assets, brushes or styles), not a document")},
      {"15 bytes", [](Bytes& b) { b.resize(15); }, Error::damaged("truncated data")},
      {"no #Inf", [](Bytes& b) { b[12] = std::byte{'x'}; }, Error::damaged("missing information header")},
      {"67 bytes", [](Bytes& b) { b.resize(67); }, Error::damaged("truncated data")},
      {"no Prot", [](Bytes& b) { b[64] = std::byte{'x'}; }, Error::damaged("missing protocol header")},
      {"table outside", [](Bytes& b) { testing::patch(b, 16, 1000, 8); }, Error::damaged("truncated data")},
      {"table at 2^64 - 2", [](Bytes& b) { testing::patch(b, 16, ~std::uint64_t{1}, 8); },
       Error::damaged("length overflow")},
      {"not a table", [](Bytes& b) { testing::patch(b, 16, 4, 8); }, Error::damaged("missing allocation table")},
  };
  for (const Case& c : cases) {
    ContainerBuilder f;
    c.edit(f.bytes());
    EXPECT_EQ(open_error(f.bytes()), c.error) << c.what;
  }
}

TEST(AffinityContainer, ValidHeaderWithoutTablesOpensEmpty) {
  for (std::uint16_t variant : {0, 4}) {
    ContainerBuilder f;
    testing::patch(f.bytes(), 6, variant, 2);
    testing::patch(f.bytes(), 24, 77, 8);
    testing::patch(f.bytes(), 48, 0x1'0000'0000, 8);
    auto a = Archive::open(f.bytes(), kLimits);
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_TRUE(a->entries().empty());
    EXPECT_EQ(a->thumbnail_offset(), 77u);
    EXPECT_EQ(a->header_value(), 0u);  // does not fit in 32 bits
    EXPECT_EQ(a->version(), 10);
  }
}

TEST(AffinityContainer, EntriesOfEveryTableKindReadBack) {
  for (const char* tag : {"#FAT", "#FT2", "#FT3", "#FT4"}) {
    ContainerBuilder f;
    const Bytes plain = counting(1000);
    Record zlib = f.entry(1, "doc.dat", plain, 1);
    Record zstd = f.entry(2, "tile/ä", plain, 2);
    Record raw = f.entry(3, "raw", plain, 0);
    Record raw3 = f.entry(4, "raw3", plain, 3);
    const bool codes = std::string(tag) == "#FAT" || std::string(tag) == "#FT2";
    if (codes) zstd.flags = 0, raw3.flags = 0, zstd.offset = raw.offset, zstd.stored = raw.stored, raw3.kind = 2;
    f.link({f.table({zlib, zstd, raw, raw3}, 1, tag, 2)});
    auto a = Archive::open(f.bytes(), kLimits);
    ASSERT_TRUE(a) << tag << ": " << a.error().message();
    EXPECT_EQ(a->table_count(), 1u);
    for (const char* name : {"doc.dat", "tile/ä", "raw"}) {
      auto got = a->read(name);
      ASSERT_TRUE(got) << tag << " " << name << ": " << got.error().message();
      EXPECT_EQ(*got, plain) << tag << " " << name;
    }
    EXPECT_EQ(a->entries().contains("raw3"), !codes) << tag;
    EXPECT_EQ(a->decoded_total(), 3000u);
  }
}

TEST(AffinityContainer, MethodCodesBecomeFlags) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0x00}, {1, 0x01}, {2, 0x41}, {3, 0x81}, {4, 0xC1}, {5, 0x00}};
  for (auto [code, flags] : cases) {
    ContainerBuilder f;
    Record r = f.entry(1, "e", counting(4));
    r.flags = code;
    f.link({f.table({r}, 1, "#FT2")});
    auto a = Archive::open(f.bytes(), kLimits);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->entries().at("e").flags, flags) << int(code);
  }
}

TEST(AffinityContainer, GenerationsAndNames) {
  ContainerBuilder f;
  const Bytes old_bytes = bytes_of("old"), new_bytes = bytes_of("new!");
  Record older = f.entry(1, "doc.dat", old_bytes);
  Record newer = f.entry(1, "doc.dat", new_bytes);
  newer.kind = 1;  // named by the other table
  // The higher generation wins whatever the chain order.
  {
    const auto t1 = f.table({newer}, 5);
    const auto t2 = f.table({older}, 2);
    f.link({t1, t2});
    auto a = Archive::open(f.bytes(), kLimits);
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_EQ(*a->read("doc.dat"), new_bytes);
    EXPECT_EQ(a->table_count(), 2u);
  }
  // Equal generations: the table read first wins.
  {
    ContainerBuilder g;
    Record first = g.entry(1, "a", old_bytes);
    Record second = g.entry(1, "b", new_bytes);
    const auto t1 = g.table({first}, 3);
    const auto t2 = g.table({second}, 3);
    g.link({t1, t2});
    auto a = Archive::open(g.bytes(), kLimits);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a->read("a"), old_bytes);
    EXPECT_FALSE(a->entries().contains("b"));
  }
  // A removal of a higher generation hides the entry; the first name read
  // for an id is kept.
  {
    ContainerBuilder g;
    Record live = g.entry(1, "gone", old_bytes);
    Record removal;
    removal.id = 1;
    removal.kind = 2;
    Record renamed = g.entry(2, "first", new_bytes);
    Record rename_again = renamed;
    rename_again.name = "second";
    const auto t1 = g.table({live, renamed}, 1);
    const auto t2 = g.table({removal, rename_again}, 2);
    g.link({t1, t2});
    auto a = Archive::open(g.bytes(), kLimits);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->entries().contains("gone"));
    EXPECT_TRUE(a->entries().contains("first"));
    EXPECT_FALSE(a->entries().contains("second"));
  }
}

TEST(AffinityContainer, TwoIdsWithOneNameHigherGenerationThenLowerId) {
  ContainerBuilder f;
  Record a1 = f.entry(7, "same", bytes_of("seven"));
  Record a2 = f.entry(3, "same", bytes_of("three"));
  Record a3 = f.entry(9, "same", bytes_of("nine"));
  const auto t1 = f.table({a1, a2}, 4);
  const auto t2 = f.table({a3}, 2);
  f.link({t1, t2});
  auto a = Archive::open(f.bytes(), kLimits);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a->read("same"), bytes_of("three"));

  ContainerBuilder g;
  Record b1 = g.entry(3, "same", bytes_of("three"));
  Record b2 = g.entry(9, "same", bytes_of("nine"));
  const auto u1 = g.table({b1}, 1);
  const auto u2 = g.table({b2}, 2);
  g.link({u1, u2});
  auto b = Archive::open(g.bytes(), kLimits);
  ASSERT_TRUE(b);
  EXPECT_EQ(*b->read("same"), bytes_of("nine"));
}

TEST(AffinityContainer, ChainCyclesAndLengths) {
  {
    ContainerBuilder f;
    const auto t = f.table({}, 1);
    f.link({t});
    testing::patch(f.bytes(), t + 4, t, 8);
    EXPECT_EQ(open_error(f.bytes()), Error::damaged("allocation tables form a cycle"));
  }
  {
    ContainerBuilder f;
    const auto t1 = f.table({}, 1), t2 = f.table({}, 1), t3 = f.table({}, 1);
    f.link({t1, t2, t3});
    testing::patch(f.bytes(), t3 + 4, t2, 8);
    EXPECT_EQ(open_error(f.bytes()), Error::damaged("allocation tables form a cycle"));
  }
  for (std::size_t n : {kMaxTables, kMaxTables + 1}) {
    ContainerBuilder f;
    std::vector<std::uint64_t> tables;
    for (std::size_t i = 0; i < n; ++i) tables.push_back(f.table({}, i));
    f.link(tables);
    auto a = Archive::open(f.bytes(), kLimits);
    if (n == kMaxTables) {
      ASSERT_TRUE(a);
      EXPECT_EQ(a->table_count(), kMaxTables);
    } else {
      EXPECT_EQ(open_error(f.bytes()), Error::limit("too many saved revisions"));
    }
  }
}

TEST(AffinityContainer, DamagedTables) {
  {
    ContainerBuilder f;
    Record r = f.entry(1, "e", counting(3));
    r.kind = 3;
    f.link({f.table({r})});
    EXPECT_EQ(open_error(f.bytes()), Error::damaged("unknown allocation record"));
  }
  {
    ContainerBuilder f;
    const auto t = f.table({f.entry(1, "entry", counting(3))});
    f.link({t});
    f.bytes().pop_back();  // the name's last byte
    EXPECT_EQ(open_error(f.bytes()), Error::damaged("truncated data"));
  }
  {
    ContainerBuilder f;
    const auto t = f.table({}, 1, "#FT3", 1);
    f.link({t});
    f.bytes().pop_back();  // the trailer item's last byte
    EXPECT_EQ(open_error(f.bytes()), Error::damaged("truncated data"));
  }
  {
    ContainerBuilder f;
    const auto t = f.table({});
    f.link({t});
    f.bytes().pop_back();  // the table head's last byte
    EXPECT_EQ(open_error(f.bytes()), Error::damaged("truncated data"));
  }
}

TEST(AffinityContainer, InvalidNameBytesAreRepaired) {
  ContainerBuilder f;
  f.link({f.table({f.entry(1, std::string("a\xff") + "b", counting(2))})});
  auto a = Archive::open(f.bytes(), kLimits);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->entries().contains("a\xEF\xBF\xBD" "b"));
}

TEST(AffinityContainer, ReadLimits) {
  ContainerBuilder f;
  const Bytes plain = counting(100);
  f.link({f.table({f.entry(1, "e", plain, 1)})});
  {
    auto a = Archive::open(f.bytes(), ReadLimits{.entry_limit = 100, .document_limit = 250});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->read("missing").error(), Error::damaged("missing archive entry"));
    EXPECT_TRUE(a->read("e"));
    EXPECT_TRUE(a->read("e"));  // counted twice
    EXPECT_EQ(a->read("e").error(), Error::limit("document too large"));
    EXPECT_EQ(a->decoded_total(), 200u);
  }
  {
    auto a = Archive::open(f.bytes(), ReadLimits{.entry_limit = 99});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->read("e").error(), Error::limit("archive entry too large"));
    EXPECT_EQ(a->decoded_total(), 0u);
  }
}

TEST(AffinityContainer, ReadFailuresChargeTheTotal) {
  struct Case {
    const char* what;
    std::function<void(Record&)> edit;
    Error error;
  };
  const Case cases[] = {
      {"no data block", [](Record& r) { r.offset += 1; }, Error::damaged("archive entry has no data block")},
      {"block outside", [](Record& r) { r.offset = 1u << 30; }, Error::damaged("truncated data")},
      {"block at 2^64 - 1", [](Record& r) { r.offset = ~std::uint64_t{0}; }, Error::damaged("length overflow")},
      {"stored past the end", [](Record& r) { r.stored = 1u << 30; }, Error::damaged("truncated data")},
      {"checksum", [](Record& r) { r.crc ^= 1; }, Error::damaged("archive entry checksum mismatch")},
      {"declared too small", [](Record& r) { r.decoded -= 1; }, Error::damaged("archive entry size mismatch")},
      {"declared too large", [](Record& r) { r.decoded += 1; }, Error::damaged("archive entry size mismatch")},
      {"predictor 3", [](Record& r) { r.flags |= 0xC0; }, Error::unsupported("archive entry predictor")},
      {"zlib cut short", [](Record& r) { r.stored -= 3; }, Error::damaged("corrupt compressed entry")},
  };
  for (const Case& c : cases) {
    ContainerBuilder f;
    Record r = f.entry(1, "e", counting(5000), 1);
    c.edit(r);
    f.link({f.table({r})});
    auto a = Archive::open(f.bytes(), kLimits);
    ASSERT_TRUE(a) << c.what;
    auto got = a->read("e");
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), c.error) << c.what;
    EXPECT_EQ(a->decoded_total(), r.decoded) << c.what;
  }
}

TEST(AffinityContainer, PlainStorageUsesTheDecodedSize) {
  ContainerBuilder f;
  Record r = f.entry(1, "e", counting(10), 3);
  r.stored = 999;  // not read for plain entries
  f.link({f.table({r})});
  auto a = Archive::open(f.bytes(), kLimits);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a->read("e"), counting(10));
}

TEST(AffinityContainer, ZstandardFrames) {
  const Bytes one = counting(300), two = bytes_of("second frame");
  Bytes both = testing::zstd_of(one);
  const Bytes second = testing::zstd_of(two);
  both.insert(both.end(), second.begin(), second.end());
  Bytes joined = one;
  joined.insert(joined.end(), two.begin(), two.end());
  auto got = unzstd(both, joined.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, joined);
  // Output stops one byte past the declared size.
  EXPECT_EQ(unzstd(both, 299).error(), Error::damaged("archive entry size mismatch"));
  EXPECT_EQ(unzstd({}, 0).value().size(), 0u);

  const Bytes empty_frame = testing::zstd_of({});
  EXPECT_EQ(unzstd(empty_frame, 0).error(), Error::damaged("corrupt compressed entry"));
  Bytes trailing = testing::zstd_of(one);
  trailing.push_back(std::byte{1});
  EXPECT_EQ(unzstd(trailing, 300).error(), Error::damaged("corrupt compressed entry"));
  // A skippable frame.
  Bytes skippable;
  testing::put(skippable, 0x184D2A50, 4);
  testing::put(skippable, 0, 4);
  EXPECT_EQ(unzstd(skippable, 0).error(), Error::damaged("corrupt compressed entry"));
}

TEST(AffinityContainer, ZstandardWindowAbove64MiBIsRefused) {
  // A frame header declaring a 128 MiB window (exponent 17), no content size.
  Bytes frame;
  testing::put(frame, 0xFD2FB528, 4);
  frame.push_back(std::byte{0x00});  // descriptor: no single segment, no size
  frame.push_back(std::byte{17 << 3});
  testing::put(frame, 0x000001, 3);  // a last, empty raw block
  EXPECT_EQ(unzstd(frame, 0).error(), Error::damaged("corrupt compressed entry"));
  frame[5] = std::byte{16 << 3};  // 64 MiB: accepted, but yields no byte
  EXPECT_EQ(unzstd(frame, 0).error(), Error::damaged("corrupt compressed entry"));
}

TEST(AffinityContainer, InflateStopsOneBytePastTheSize) {
  const Bytes plain = counting(100000);
  const Bytes z = testing::zlib_of(plain);
  EXPECT_EQ(inflate(z, 100000).value(), plain);
  EXPECT_EQ(inflate(z, 10).value().size(), 11u);
  Bytes extra = z;
  extra.push_back(std::byte{9});  // after the stream's end: ignored
  EXPECT_EQ(inflate(extra, 100000).value(), plain);
  EXPECT_EQ(inflate(bytes_of("not zlib"), 10).error(), Error::damaged("corrupt compressed entry"));
}

TEST(AffinityContainer, Predictors) {
  auto run = [](Bytes b, std::uint8_t flags) {
    EXPECT_TRUE(unpredict(b, flags));
    return b;
  };
  const Bytes in = {std::byte{1}, std::byte{2}, std::byte{255}, std::byte{0}, std::byte{7}};
  EXPECT_EQ(run(in, 0x00), in);
  EXPECT_EQ(run(in, 0x40), (Bytes{std::byte{1}, std::byte{3}, std::byte{2}, std::byte{2}, std::byte{9}}));
  // 16-bit: words 0x0201, 0x00FF; byte 4 stays.
  EXPECT_EQ(run(in, 0x80), (Bytes{std::byte{0x01}, std::byte{0x02}, std::byte{0x00}, std::byte{0x03}, std::byte{7}}));
  // The plane flag without predictor 2 changes nothing.
  EXPECT_EQ(run(in, 0x20), in);
  Bytes bad = in;
  EXPECT_EQ(unpredict(bad, 0xC0).error(), Error::unsupported("archive entry predictor"));

  for (std::size_t n : {65535u, 65536u, 65537u}) {
    Bytes deltas(n, std::byte{0});
    deltas[0] = std::byte{1};  // the running sum is 1 everywhere
    deltas[32768] = std::byte{1};  // and 2 from byte 32768 on
    const Bytes out = run(deltas, 0xA0);
    if (n == 65536) {
      EXPECT_EQ(out[0], std::byte{2});
      EXPECT_EQ(out[1], std::byte{1});
      EXPECT_EQ(out[65534], std::byte{2});
      EXPECT_EQ(out[65535], std::byte{1});
    } else {
      EXPECT_EQ(out[0], std::byte{1});
      EXPECT_EQ(out[32767], std::byte{1});
      EXPECT_EQ(out[32768], std::byte{2});
    }
  }
}

TEST(AffinityContainer, PredictedEntryChecksumIsOverTheResult) {
  ContainerBuilder f;
  const Bytes deltas = {std::byte{5}, std::byte{1}, std::byte{1}};
  const Bytes result = {std::byte{5}, std::byte{6}, std::byte{7}};
  f.link({f.table({f.entry(1, "p", deltas, 0x42, marblewick_base::crc32(result), true)})});
  auto a = Archive::open(f.bytes(), kLimits);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->read("p").value(), result);
}

}  // namespace
}  // namespace marblewick_affinity::container

namespace marblewick_affinity::container {
namespace {

TEST(AffinityContainer, NameBytesLimit) {
  // 512 names of 65535 bytes stay within 32 MiB; 513 pass it.
  for (std::uint32_t count : {512u, 513u}) {
    testing::ContainerBuilder f;
    std::vector<testing::Record> records(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      records[i].id = i;
      records[i].name.assign(65535, char('a' + i % 26));
      records[i].name[0] = char('A' + i % 26);
    }
    f.link({f.table(records)});
    auto a = Archive::open(f.bytes(), ReadLimits{});
    if (count == 512) {
      EXPECT_TRUE(a);
    } else {
      ASSERT_FALSE(a);
      EXPECT_EQ(a.error(), Error::limit("archive entry names too large"));
    }
  }
}

TEST(AffinityContainer, EntryIdLimit) {
  for (std::size_t count : {kMaxEntryIds, kMaxEntryIds + 1}) {
    // One table of removal records, written straight after its head.
    testing::ContainerBuilder f;
    const auto t = f.table({});
    f.link({t});
    testing::patch(f.bytes(), t + 44, count, 4);
    f.bytes().reserve(f.bytes().size() + 5 * count);
    for (std::size_t i = 0; i < count; ++i) {
      testing::put(f.bytes(), i, 4);
      f.bytes().push_back(std::byte{2});
    }
    auto a = Archive::open(f.bytes(), ReadLimits{});
    if (count == kMaxEntryIds) {
      ASSERT_TRUE(a);
      EXPECT_TRUE(a->entries().empty());
    } else {
      ASSERT_FALSE(a);
      EXPECT_EQ(a.error(), Error::limit("too many archive entries"));
    }
  }
}

}  // namespace
}  // namespace marblewick_affinity::container
