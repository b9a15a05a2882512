#include "libs/psd/resources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/base/utf16.hpp"
#include "libs/psd/tests/container_fixtures.hpp"

namespace marblewick_psd::resources {
namespace {

using fixtures::be16;
using fixtures::be32;
using fixtures::Bytes;
using fixtures::cat;
using fixtures::text;

Bytes section(const Bytes& records) { return cat({be32(std::uint32_t(records.size())), records}); }

std::string section_error(const Bytes& bytes) {
  io::Reader r(bytes);
  auto list = read_section(r);
  return list ? "ok" : list.error().message();
}

TEST(ImageResources, SectionsComeBackByteForByte) {
  // An odd body with its pad byte, a name of length 1 (2 bytes) and of
  // length 2 (4 bytes), and a "MeSa" record.
  const Bytes records = cat({text("8BIM"), be16(1005), {0, 0}, be32(3), {1, 2, 3, 0},
                             text("MeSa"), be16(4000), {1, 'a'}, be32(2), {7, 8},
                             text("8BIM"), be16(1026), {2, 'a', 'b', 0}, be32(0)});
  const Bytes bytes = section(records);
  io::Reader r(bytes);
  auto list = read_section(r);
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_TRUE(r.at_end());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[1].signature, fixtures::key("MeSa"));
  EXPECT_EQ((*list)[1].name, text("a"));
  EXPECT_EQ((*list)[2].name, text("ab"));
  Bytes out;
  for (const ImageResource& res : *list) ASSERT_TRUE(res.write(out));
  EXPECT_EQ(section(out), bytes);

  // The pad byte is written as zero whatever it held.
  Bytes dirty = bytes;
  dirty[4 + 4 + 2 + 2 + 4 + 3] = 9;
  io::Reader d(dirty);
  const auto dirty_list = read_section(d);
  ASSERT_TRUE(dirty_list);
  Bytes again;
  for (const ImageResource& res : *dirty_list) ASSERT_TRUE(res.write(again));
  EXPECT_EQ(section(again), bytes);

  const Bytes zero = be32(0);
  io::Reader empty_reader(zero);
  const auto empty = read_section(empty_reader);
  EXPECT_TRUE(empty && empty->empty());
}

TEST(ImageResources, ReadErrorsAsTable) {
  const Bytes ok = cat({text("8BIM"), be16(1), {0, 0}, be32(2), {1, 2}});
  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no length", {0, 0}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {"length past the end", cat({be32(20), ok}), "unexpected end of data at offset 4 (needed 6 more bytes)"},
      {"signature", section(cat({text("8BPS"), be16(1), {0, 0}, be32(0)})),
       "invalid signature [56, 66, 80, 83], expected 8BIM resource"},
      {"record cut inside the data", section(cat({ok, text("8BIM"), be16(1), {0, 0}, be32(4), {1}})),
       "unexpected end of data at offset 26 (needed 3 more bytes)"},
      {"stray byte after the last record", section(cat({ok, {0}})),
       "unexpected end of data at offset 14 (needed 3 more bytes)"},
      {"missing pad byte", section(cat({text("8BIM"), be16(1), {0, 0}, be32(1), {1}})),
       "unexpected end of data at offset 13 (needed 1 more bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(section_error(c.bytes), c.error) << c.what;
}

std::string parsed_text(std::uint16_t id, const Bytes& data) {
  ImageResource res;
  res.id = id;
  res.data = data;
  auto value = res.parsed();
  if (!value) return value.error().message();
  return *value ? "value" : "none";
}

TEST(ImageResources, ParsedValuesAndErrors) {
  struct Case {
    std::uint16_t id;
    Bytes data;
    std::string result;
  };
  const std::vector<Case> cases = {
      {1005, Bytes(20), "value"},
      {1005, Bytes(10), "unexpected end of data at offset 8 (needed 2 more bytes)"},
      {1024, {1}, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {1026, Bytes(5), "invalid data: layer group info has odd length"},
      {1026, {}, "value"},
      {1037, {0, 0, 1}, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {1049, {}, "unexpected end of data at offset 0 (needed 4 more bytes)"},
      {1057, {0, 0}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {1057, be32(1), "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {1057, cat({be32(1), {1}, be32(2), be16(65)}),
       "unexpected end of data at offset 9 (needed 2 more bytes)"},
      {1032, Bytes(4), "none"},
      {1050, Bytes(4), "none"},
      {1060, text("<x/>"), "value"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed_text(c.id, c.data), c.result) << c.id;

  ImageResource ids;
  ids.id = 1026;
  ids.data = {0, 1, 0, 2};
  EXPECT_EQ(std::get<LayerGroupIds>(**ids.parsed()).ids, (std::vector<std::uint16_t>{1, 2}));
  ImageResource xmp;
  xmp.id = 1060;
  xmp.data = text("<x/>");
  EXPECT_EQ(std::get<Xmp>(**xmp.parsed()).bytes.data(), xmp.data.data());  // borrowed
}

TEST(ImageResources, VersionInfoOfOurFiles) {
  const ImageResource res = version_info_resource(true);
  EXPECT_EQ(res.signature, fixtures::key("8BIM"));
  EXPECT_EQ(res.id, 1057);
  EXPECT_TRUE(res.name.empty());
  EXPECT_EQ(res.data.size(), 61u);
  Bytes out;
  ASSERT_TRUE(res.write(out));
  EXPECT_EQ(out.size(), 4u + 2 + 2 + 4 + 61 + 1);
  const auto info = std::get<VersionInfo>(**res.parsed());
  EXPECT_EQ(info.version, 1u);
  EXPECT_TRUE(info.has_real_merged_data);
  EXPECT_EQ(marblewick_base::utf16_to_utf8_lossy(info.writer_name), "Zelvo Vurer");
  EXPECT_EQ(marblewick_base::utf16_to_utf8_lossy(info.reader_name), "Zelvo Vurer");
  EXPECT_EQ(info.file_version, 1u);
  EXPECT_FALSE(std::get<VersionInfo>(**version_info_resource(false).parsed()).has_real_merged_data);
}

}  // namespace
}  // namespace marblewick_psd::resources
