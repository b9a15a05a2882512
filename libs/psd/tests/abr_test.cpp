#include "libs/psd/abr.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/psd/tests/preset_support.hpp"

namespace marblewick_psd::abr {
namespace {

using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;
using descriptor::VersionedDescriptor;
using error::PsdError;
using io::Bytes;
using preset_test::expect_error;
using Paths = std::vector<std::vector<std::string>>;

Descriptor object(std::string_view class_id) { return Descriptor{{}, Id::make(class_id), {}}; }

Descriptor brush(std::string_view name) {
  return object("brushPreset").with("Nm  ", Value::Text{UnicodeString::new_nul(name)});
}

AbrSample tip(std::string id, std::uint32_t w, std::uint32_t h, std::uint16_t depth) {
  AbrSample s{std::move(id), {}, w, h, depth};
  s.data.resize(std::size_t{w} * h * (depth / 8));
  for (std::size_t i = 0; i < s.data.size(); ++i) s.data[i] = static_cast<std::uint8_t>(i * 13 / 5);
  return s;
}

// A sample body: bounds, depth, compression and the stored bytes.
Bytes sample_body(std::int32_t w, std::int32_t h, std::uint16_t depth, std::uint8_t comp,
                  const Bytes& data) {
  Bytes out;
  for (std::int32_t v : {0, 0, h, w}) io::put_i32(out, v);
  io::put_u16(out, depth);
  io::put_u8(out, comp);
  io::put_bytes(out, data);
  return out;
}

// A tip record of subversion 1 with its length and padding.
Bytes tip_record(std::string_view id, const Bytes& body) {
  Bytes rec;
  io::put_u8(rec, static_cast<std::uint8_t>(id.size()));
  preset_test::put_text(rec, id);
  rec.resize(rec.size() + 10, 0);
  io::put_bytes(rec, body);
  Bytes out;
  io::put_u32(out, static_cast<std::uint32_t>(rec.size()));
  io::put_bytes(out, rec);
  out.resize(out.size() + io::padding_for(rec.size(), 4), 0);
  return out;
}

Bytes v6(std::uint16_t subversion, std::initializer_list<Bytes> sections) {
  Bytes out;
  io::put_u16(out, 6);
  io::put_u16(out, subversion);
  for (const Bytes& s : sections) io::put_bytes(out, s);
  return out;
}

Bytes sec(std::string_view key, const Bytes& data) {
  Bytes out;
  EXPECT_TRUE(section(out, key, data));
  return out;
}

Bytes desc_data(std::size_t brushes) {
  Value::List list;
  for (std::size_t i = 0; i < brushes; ++i)
    list.values.emplace_back(Value::Object{brush(fmt::format("b{}", i))});
  return VersionedDescriptor{16, object("null").with("Brsh", std::move(list))}.to_bytes();
}

Bytes phry_data(std::vector<Value> entries) {
  return VersionedDescriptor{16, object("null").with("hierarchy", Value::List{std::move(entries)})}
      .to_bytes();
}

Value grup(std::string_view name) {
  return Value::Object{object("Grup").with("Nm  ", Value::Text{UnicodeString::new_nul(name)})};
}
Value preset() { return Value::Object{object("preset")}; }
Value group_end() { return Value::Object{object("groupEnd")}; }

std::vector<std::string> class_ids(const Bytes& file) {
  const auto parsed = parse(file);
  EXPECT_TRUE(parsed);
  // The phry section is the last one: find it and list its entries.
  std::vector<std::string> out;
  for (std::size_t at = 4; at + 12 <= file.size();) {
    const std::string key(file.begin() + at + 4, file.begin() + at + 8);
    const std::uint32_t len = (file[at + 8] << 24) | (file[at + 9] << 16) | (file[at + 10] << 8) |
                              file[at + 11];
    if (key == "phry") {
      io::Reader r{std::span<const std::uint8_t>(file).subspan(at + 12, len)};
      const auto vd = VersionedDescriptor::read(r);
      EXPECT_TRUE(vd);
      for (const Value& v : vd->descriptor.get("hierarchy")->as<Value::List>()->values)
        out.emplace_back(v.as<Value::Object>()->descriptor.class_id.bytes());
    }
    at += 12 + len;
  }
  return out;
}

TEST(AbrWrite, TipsPatternsBrushesAndFoldersRoundTrip) {
  patterns::PsdPattern pat;
  pat.name = "paper";
  pat.id = "pat-1";
  pat.mode = 1;
  pat.width = 3;
  pat.height = 2;
  pat.planes = {{1, 2, 3, 4, 5, 6}};
  const std::vector<AbrSample> tips = {tip("tip-a", 5, 3, 8), tip("tip-b", 2, 7, 16)};
  const std::vector<Descriptor> brushes = {brush("one"), brush("two"), brush("three")};
  const Paths folders = {{"Inks", "Wet"}, {}, {"Inks"}};
  for (const std::uint16_t sub : {1, 2}) {
    for (const std::uint8_t comp : {0, 1}) {
      const auto bytes = write_v6_folders(sub, tips, {&pat, 1}, brushes, folders, comp);
      ASSERT_TRUE(bytes) << bytes.error().message();
      const auto back = parse(*bytes);
      ASSERT_TRUE(back) << back.error().message();
      EXPECT_EQ(back->version, 6);
      EXPECT_EQ(back->subversion, sub);
      EXPECT_EQ(back->samples, tips);
      EXPECT_EQ(back->patterns, std::vector{pat});
      EXPECT_EQ(back->descriptors, brushes);
      EXPECT_EQ(back->folders, folders);
      EXPECT_TRUE(back->warnings.empty()) << back->warnings.front();
    }
  }
}

TEST(AbrWrite, EmptyFileLayout) {
  const auto bytes = write_v6_folders(2, {}, {}, {}, {}, 1);
  ASSERT_TRUE(bytes);
  const Bytes desc = desc_data(0);
  Bytes expected = {0, 6, 0, 2, '8', 'B', 'I', 'M', 's', 'a', 'm', 'p', 0, 0, 0, 0};
  preset_test::put_text(expected, "8BIMdesc");
  io::put_u32(expected, static_cast<std::uint32_t>(desc.size() + io::padding_for(desc.size(), 4)));
  io::put_bytes(expected, desc);
  expected.resize(expected.size() + io::padding_for(desc.size(), 4), 0);
  EXPECT_EQ(*bytes, expected);
  // Folder lists that are empty, or hold only empty paths, write no "phry".
  const std::vector<Descriptor> one = {brush("x")};
  const Paths empty_paths = {{}};
  EXPECT_EQ(class_ids(*write_v6_folders(2, {}, {}, one, empty_paths, 1)),
            std::vector<std::string>{});
}

TEST(AbrWrite, TipRecordLayoutAndIdCut) {
  const auto bytes = write_v6_folders(2, {{tip("abcde", 2, 1, 8)}}, {}, {}, {}, 0);
  ASSERT_TRUE(bytes);
  // The record after the samp header: 1 + 5 + 264 + 16 + 2 + 1 + 2 raw bytes.
  const std::uint32_t len = 1 + 5 + 264 + 16 + 2 + 1 + 2;
  EXPECT_EQ((Bytes(bytes->begin() + 16, bytes->begin() + 20)), (Bytes{0, 0, 1, 35}));
  EXPECT_EQ(len, 291u);
  EXPECT_EQ((*bytes)[20], 5);
  // The section length covers the padded record.
  EXPECT_EQ((Bytes(bytes->begin() + 12, bytes->begin() + 16)), (Bytes{0, 0, 1, 40}));
  const auto long_id = write_v6_folders(1, {{tip(std::string(300, 'x'), 1, 1, 8)}}, {}, {}, {}, 1);
  ASSERT_TRUE(long_id);
  const auto back = parse(*long_id);
  // No brush settings, but a tip: the file is readable.
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->samples[0].id, std::string(255, 'x'));
}

TEST(AbrWrite, FolderHierarchyOrderAndIds) {
  const std::vector<Descriptor> four(4, brush("b"));
  const Paths paths = {{"A", "B"}, {"A"}, {}, {"A", "C"}};
  const auto bytes = write_v6_folders(2, {}, {}, four, paths, 1);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(class_ids(*bytes),
            (std::vector<std::string>{"Grup", "Grup", "preset", "groupEnd", "preset", "groupEnd",
                                      "preset", "Grup", "Grup", "preset", "groupEnd",
                                      "groupEnd"}));
  EXPECT_EQ(parse(*bytes)->folders, paths);
  const std::vector<std::string> a = {"A"};
  const std::vector<std::string> ab = {"A", "B"};
  EXPECT_EQ(folder_id(a, 1), "742081a3-ea10-37ac-cabb-30b9833eee37");
  EXPECT_EQ(folder_id(ab, 2), "c1e58dc6-9568-d365-7def-27bb66a286f6");
  EXPECT_NE(folder_id(a, 1), folder_id(a, 3));
}

TEST(AbrWrite, DeepPathsAreCutTo32Levels) {
  std::vector<std::string> deep;
  for (int i = 0; i < 40; ++i) deep.push_back(fmt::format("f{}", i));
  const auto bytes = write_v6_folders(2, {}, {}, {{brush("b")}}, Paths{deep}, 1);
  ASSERT_TRUE(bytes);
  const auto back = parse(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->folders[0], std::vector<std::string>(deep.begin(), deep.begin() + 32));
}

TEST(AbrWrite, ErrorTable) {
  const std::vector<Descriptor> two(2, brush("b"));
  expect_error(write_v6_folders(2, {}, {}, two, Paths{{}, {}, {}}, 1), PsdError::InvalidData,
               "invalid data: 3 folder paths for 2 brush presets", "paths");
  expect_error(write_v6_folders(3, {}, {}, {}, {}, 1), PsdError::Unsupported,
               "unsupported: brush file subversion 3", "subversion");
  for (const AbrSample& bad : {tip("w", 8193, 1, 8), tip("h", 1, 8193, 8), tip("d", 1, 1, 8),
                               AbrSample{"z", {}, 0, 1, 8}}) {
    AbrSample s = bad;
    if (s.id == "d") s.depth = 32;
    expect_error(write_v6_folders(2, {&s, 1}, {}, {}, {}, 1), PsdError::LimitExceeded,
                 "limit exceeded: brush sample size or depth", s.id);
  }
  patterns::PsdPattern empty;
  empty.width = 0;
  expect_error(write_v6_folders(2, {}, {&empty, 1}, {}, {}, 1), PsdError::LimitExceeded,
               "limit exceeded: pattern size", "pattern");
}

// Version 1 and 2 brush records.
Bytes computed_record(std::uint16_t spacing) {
  Bytes out = {0, 1};
  io::put_u32(out, 14);
  io::put_u32(out, 0);
  for (std::uint16_t v : {spacing, std::uint16_t{30}, std::uint16_t{80}, std::uint16_t{45},
                          std::uint16_t{100}})
    io::put_u16(out, v);
  return out;
}

Bytes sampled_record(std::uint16_t version, std::u16string_view name, const Bytes& body) {
  Bytes data;
  io::put_u32(data, 0);
  io::put_u16(data, 25);
  if (version == 2) preset_test::put_units32(data, name, static_cast<std::uint32_t>(name.size()));
  io::put_u8(data, 1);
  data.resize(data.size() + 8, 0);
  io::put_bytes(data, body);
  Bytes out = {0, 2};
  io::put_u32(out, static_cast<std::uint32_t>(data.size()));
  io::put_bytes(out, data);
  return out;
}

Bytes legacy(std::uint16_t version, std::uint16_t count, std::initializer_list<Bytes> records) {
  Bytes out;
  io::put_u16(out, version);
  io::put_u16(out, count);
  for (const Bytes& r : records) io::put_bytes(out, r);
  return out;
}

TEST(AbrRead, LegacyBrushesWithWarnings) {
  Bytes unknown = {0, 3, 0, 0, 0, 2, 9, 9};
  const Bytes body = sample_body(2, 1, 8, 0, {10, 20});
  const auto file = parse(legacy(2, 3, {computed_record(7), unknown,
                                        sampled_record(2, u"Soft\0", body)}));
  ASSERT_TRUE(file) << file.error().message();
  ASSERT_EQ(file->brushes.size(), 2u);
  EXPECT_EQ(file->brushes[0],
            (LegacyBrush{"", ComputedTip{30, 80, 45, 100}, 7, true}));
  EXPECT_EQ(file->brushes[1], (LegacyBrush{"Soft", AbrSample{"", {10, 20}, 2, 1, 8}, 25, true}));
  EXPECT_EQ(file->warnings, std::vector<std::string>{"brush 2: unknown brush type 3 skipped"});
  EXPECT_EQ(file->subversion, 0);
}

TEST(AbrRead, LegacyFileEndsEarly) {
  const Bytes two = legacy(1, 5, {computed_record(1), computed_record(2)});
  const auto file = parse(two);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->brushes.size(), 2u);
  EXPECT_EQ(file->warnings, std::vector<std::string>{"file ends after 2 of 5 brushes"});
  expect_error(parse(preset_test::cat({two, {0, 1, 0}})), PsdError::UnexpectedEof,
               fmt::format("unexpected end of data at offset {} (needed 3 more bytes)",
                           two.size() + 2),
               "stray");
  Bytes truncated = legacy(1, 2, {computed_record(1)});
  truncated.pop_back();
  expect_error(parse(truncated), PsdError::InvalidData,
               "invalid data: the brush file holds no readable brushes (brush 1: truncated)",
               "truncated");
}

TEST(AbrRead, LegacyBrushFailuresAreSkipped) {
  const auto file = parse(legacy(2, 3,
                                 {sampled_record(2, std::u16string(4097, u'a'), {}),
                                  sampled_record(2, std::u16string(4096, u'a'),
                                                 sample_body(1, 1, 8, 0, {1})),
                                  sampled_record(2, u"", sample_body(0, 1, 8, 0, {}))}));
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->brushes.size(), 1u);
  EXPECT_EQ(file->warnings,
            (std::vector<std::string>{"brush 1: limit exceeded: abr name length; skipped",
                                      "brush 3: invalid data: brush sample bounds 0\u00d71; skipped"}));
}

TEST(AbrRead, HeaderErrorTable) {
  const std::vector<preset_test::ErrorRow> rows = {
      {"empty", {}, PsdError::UnexpectedEof, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {"one byte", {0}, PsdError::UnexpectedEof, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"version", {0, 3}, PsdError::Unsupported, "unsupported: brush file version 3"},
      {"version 11", {0, 11}, PsdError::Unsupported, "unsupported: brush file version 11"},
      {"legacy header", {0, 1, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 2 (needed 1 more bytes)"},
      {"section header", {0, 6, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 2 (needed 1 more bytes)"},
      {"subversion", {0, 10, 0, 3}, PsdError::Unsupported, "unsupported: brush file subversion 3"},
      {"nothing", {0, 6, 0, 1}, PsdError::InvalidData,
       "invalid data: the brush file holds no readable brushes"},
      {"legacy none", {0, 2, 0, 0}, PsdError::InvalidData,
       "invalid data: the brush file holds no readable brushes"},
  };
  for (const auto& row : rows) expect_error(parse(row.bytes), row.kind, row.message, row.name);
}

TEST(AbrRead, SampledTipEdgesAndBudget) {
  // 8192 x 8192 in RLE: each row is 64 runs of 128 zeros.
  Bytes rle;
  for (int i = 0; i < 8192; ++i) io::put_u16(rle, 128);
  for (int i = 0; i < 8192; ++i)
    for (int k = 0; k < 64; ++k) rle.insert(rle.end(), {0x81, 0});
  const Bytes file = v6(1, {sec("samp", preset_test::cat({
                                             tip_record("wide", sample_body(8193, 1, 8, 0, Bytes(8193))),
                                             tip_record("max", sample_body(8192, 8192, 8, 1, rle)),
                                         })),
                            sec("desc", desc_data(1))});
  const auto read = parse(file);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->samples.size(), 1u);
  EXPECT_EQ(read->samples[0].width, 8192u);
  EXPECT_EQ(read->samples[0].id, "max");
  EXPECT_EQ(read->warnings,
            std::vector<std::string>{
                "sampled tip 1: limit exceeded: brush sample larger than MAX_EDGE; skipped"});
  // A budget one byte short of the tip fails the whole read.
  expect_error(parse(file, {8192ull * 8192 - 1}), PsdError::LimitExceeded,
               "limit exceeded: abr samples exceed MAX_TOTAL_BYTES", "budget");
  EXPECT_TRUE(parse(file, {8192ull * 8192}));
  // The same limit is fatal in old files too.
  expect_error(parse(legacy(1, 1, {sampled_record(1, u"", sample_body(2, 2, 8, 0, Bytes(4)))}), {3}),
               PsdError::LimitExceeded, "limit exceeded: abr samples exceed MAX_TOTAL_BYTES",
               "legacy budget");
}

TEST(AbrRead, SampleBodyErrorTable) {
  const std::vector<preset_test::ErrorRow> rows = {
      {"bounds", sample_body(-2, 3, 8, 0, {}), PsdError::InvalidData,
       "invalid data: brush sample bounds -2\u00d73"},
      {"edge", sample_body(1, 8193, 8, 0, {}), PsdError::LimitExceeded,
       "limit exceeded: brush sample larger than MAX_EDGE"},
      {"depth", sample_body(1, 1, 4, 0, {}), PsdError::InvalidData,
       "invalid data: brush sample depth 4"},
      {"compression", sample_body(1, 1, 8, 2, {}), PsdError::Unsupported,
       "unsupported: brush sample compression 2"},
      {"short bounds", {0, 0, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"short raw", sample_body(2, 2, 8, 0, {1, 2, 3}), PsdError::UnexpectedEof,
       "unexpected end of data at offset 3 (needed 1 more bytes)"},
  };
  for (const auto& row : rows) {
    io::Reader r(row.bytes);
    std::uint64_t budget = 100;
    expect_error(read_sample_body(r, "", budget), row.kind, row.message, row.name);
  }
  const Bytes wide = sample_body(2, 1, 16, 0, {0xFF, 0xFF, 0, 0});
  io::Reader r(wide);
  std::uint64_t budget = 100;
  const auto s = read_sample_body(r, "t", budget);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(budget, 96u);
  EXPECT_EQ(s->to_unit(), (std::vector<float>{1.0f, 0.0f}));
}

TEST(AbrRead, FatalityFollowsTheLimitIdNotItsWording) {
  EXPECT_TRUE(is_fatal(PsdError::limit(error::Limit::AbrSamplesTotalBytes)));
  EXPECT_FALSE(is_fatal(PsdError::invalid("abr samples exceed MAX_TOTAL_BYTES")));
  EXPECT_FALSE(is_fatal(PsdError::limit(error::Limit::PatternDataBytes)));
}

TEST(AbrRead, SectionPaddingEitherWay) {
  const Bytes desc = desc_data(1);
  for (const std::size_t pad : {0u, 3u}) {
    Bytes odd = {'8', 'B', 'I', 'M', 'x', 'y', 'z', 'w', 0, 0, 0, 5, 1, 2, 3, 4, 5};
    odd.resize(odd.size() + pad, 0);
    const auto file = parse(v6(2, {odd, sec("desc", desc)}));
    ASSERT_TRUE(file) << pad;
    EXPECT_EQ(file->descriptors.size(), 1u);
    EXPECT_EQ(file->warnings, std::vector<std::string>{"section xyzw ignored"});
  }
}

TEST(AbrRead, SectionWarnings) {
  Bytes bad_desc = {0, 0, 0, 15};
  const Bytes no_list = VersionedDescriptor{16, object("null")}.to_bytes();
  const auto file = parse(v6(2, {sec("lPdc", {1, 2, 3}), sec("desc", bad_desc),
                                 sec("desc", no_list), sec("patt", {0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 0}),
                                 sec("desc", desc_data(2)),
                                 Bytes{'8', 'B', 'I', 'M', 'd', 'e', 's', 'c', 0, 0, 1, 0, 0, 0}}));
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->descriptors.size(), 2u);
  EXPECT_EQ(file->warnings,
            (std::vector<std::string>{
                "brush settings (desc) unreadable: invalid data: descriptor version 15, expected 16",
                "brush settings (desc) hold no brush list",
                "embedded patterns unreadable: invalid data: pattern version 2",
                "section desc truncated",
                "brush settings (desc) unreadable: unexpected end of data at offset 0 (needed 2 more bytes)",
            }));
  const auto junk = parse(v6(2, {sec("desc", desc_data(1)), Bytes(12, 7)}));
  ASSERT_TRUE(junk);
  EXPECT_EQ(junk->warnings,
            std::vector<std::string>{fmt::format("unexpected data at offset {} ignored",
                                                 4 + 12 + desc_data(1).size() +
                                                     io::padding_for(desc_data(1).size(), 4))});
}

TEST(AbrRead, TwentyThousandTipsAreKept) {
  Bytes samp;
  const Bytes one = tip_record("t", sample_body(1, 1, 8, 0, {7}));
  for (int i = 0; i < 20001; ++i) io::put_bytes(samp, one);
  const auto file = parse(v6(1, {sec("samp", samp), sec("samp", one)}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->samples.size(), 20000u);
  EXPECT_EQ(file->warnings,
            (std::vector<std::string>{"too many sampled tips; the rest were skipped",
                                      "too many sampled tips; the rest were skipped"}));
}

TEST(AbrRead, TruncatedTipAndIdPastTheRecord) {
  Bytes samp = tip_record("t", sample_body(1, 1, 8, 0, {7}));
  Bytes cut;
  io::put_u32(cut, 100);
  cut.resize(cut.size() + 20, 0);
  Bytes long_id;
  io::put_u32(long_id, 4);
  long_id.insert(long_id.end(), {200, 0, 0, 0});
  const auto file = parse(v6(1, {sec("samp", preset_test::cat({samp, long_id, samp, cut})),
                                 sec("desc", desc_data(1))}));
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->samples.size(), 2u);
  EXPECT_EQ(file->warnings,
            (std::vector<std::string>{
                "sampled tip 2: unexpected end of data at offset 1 (needed 197 more bytes); skipped",
                "sampled tip 3: truncated"}));
}

Bytes folders_file(std::size_t brushes, std::vector<Value> entries) {
  return v6(2, {sec("desc", desc_data(brushes)), sec("phry", phry_data(std::move(entries)))});
}

TEST(AbrRead, FoldersDeeperThan32LevelsMerge) {
  std::vector<Value> entries;
  for (int i = 0; i < 40; ++i) entries.push_back(grup(fmt::format("g{}", i)));
  entries.push_back(preset());
  for (int i = 0; i < 40; ++i) entries.push_back(group_end());
  entries.push_back(preset());
  const auto file = parse(folders_file(2, entries));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->folders.size(), 2u);
  EXPECT_EQ(file->folders[0].size(), 32u);
  EXPECT_EQ(file->folders[0].back(), "g31");
  EXPECT_TRUE(file->folders[1].empty());
  EXPECT_EQ(file->warnings,
            std::vector<std::string>{
                "brush folders nested deeper than 32 levels were merged into their parent"});
}

TEST(AbrRead, FolderNamesAndStrayEnds) {
  const std::string long_name(300, 'n');
  const auto file = parse(folders_file(
      4, {group_end(), grup("  \u3000 "), preset(), group_end(), grup("\t Trim me \n"), preset(),
          grup(long_name), preset(), Value::Object{object("Grup")}, preset(), Value::Integer{3}}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->folders,
            (Paths{{"Group"}, {"Trim me"}, {"Trim me", std::string(255, 'n')},
                   {"Trim me", std::string(255, 'n'), "Group"}}));
  EXPECT_EQ(file->warnings, std::vector<std::string>{
                                "brush folders (phry): a folder end without a folder was ignored"});
}

TEST(AbrRead, FolderCountsDifferingFromTheBrushes) {
  const auto fewer = parse(folders_file(5, {grup("A"), preset(), preset(), group_end(), preset()}));
  ASSERT_TRUE(fewer);
  EXPECT_EQ(fewer->folders, (Paths{{"A"}, {"A"}, {}, {}, {}}));
  EXPECT_EQ(fewer->warnings,
            std::vector<std::string>{"brush folders (phry) list 3 brushes but the file holds 5; "
                                     "the rest were imported at the top level"});
  const auto more = parse(folders_file(1, {grup("A"), preset(), preset()}));
  ASSERT_TRUE(more);
  EXPECT_EQ(more->folders, (Paths{{"A"}}));
  EXPECT_EQ(more->warnings,
            std::vector<std::string>{"brush folders (phry) list 2 brushes but the file holds 1; "
                                     "the extra entries were ignored"});
  const auto flat = parse(folders_file(2, {preset(), preset()}));
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->folders.empty());
  const auto unreadable = parse(v6(2, {sec("desc", desc_data(1)), sec("phry", {0, 0, 0, 1})}));
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->warnings,
            std::vector<std::string>{"brush folders (phry) unreadable: invalid data: descriptor "
                                     "version 1, expected 16; brushes imported without folders"});
  const auto no_list = parse(v6(2, {sec("desc", desc_data(1)),
                                    sec("phry", VersionedDescriptor{16, object("null")}.to_bytes())}));
  ASSERT_TRUE(no_list);
  EXPECT_EQ(no_list->warnings,
            std::vector<std::string>{
                "brush folders (phry) hold no hierarchy; brushes imported without folders"});
}

TEST(AbrRead, FolderPathsStopAt16MiB) {
  // Each preset sits 32 folders of 255 bytes deep: 32 x (255 + 24) bytes
  // a path, so 1879 paths fit in 16 MiB and the rest go to the top level.
  std::vector<Value> entries;
  for (int i = 0; i < 32; ++i) entries.push_back(grup(std::string(255, static_cast<char>('a' + i % 26))));
  for (int i = 0; i < 1900; ++i) entries.push_back(preset());
  const auto file = parse(folders_file(1900, entries));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->folders.size(), 1900u);
  EXPECT_EQ(file->folders[1878].size(), 32u);
  EXPECT_TRUE(file->folders[1879].empty());
  EXPECT_TRUE(file->folders[1899].empty());
  EXPECT_EQ(file->warnings,
            std::vector<std::string>{"brush folders (phry) too large; the remaining brushes were "
                                     "imported at the top level"});
}

TEST(AbrRead, BrushListsAreLookedAtUpTo20000Entries) {
  const auto file = parse(v6(2, {sec("desc", desc_data(20001))}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->descriptors.size(), 20000u);
  EXPECT_EQ(file->descriptors.back(), brush("b19999"));
}

TEST(AbrRead, OnlyPatternsIsNoBrushFile) {
  patterns::PsdPattern pat;
  pat.mode = 1;
  pat.width = 1;
  pat.height = 1;
  pat.planes = {{1}};
  const auto block = patterns::write_pattern_block({&pat, 1});
  expect_error(parse(v6(2, {sec("patt", *block)})), PsdError::InvalidData,
               "invalid data: the brush file holds no readable brushes", "patterns only");
}

}  // namespace
}  // namespace marblewick_psd::abr
