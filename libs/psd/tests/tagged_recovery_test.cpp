#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/psd/tagged.hpp"
#include "libs/psd/tests/container_fixtures.hpp"

namespace marblewick_psd::tagged {
namespace {

using fixtures::be32;
using fixtures::Bytes;
using fixtures::cat;
using fixtures::key;
using fixtures::text;

Bytes head(std::string_view k, std::uint32_t n) { return cat({text("8BIM"), text(k), be32(n)}); }

struct Read {
  Blocks blocks;
  std::vector<std::pair<std::string, std::size_t>> seen;  // key and index given to the step
};

Read read_global(const Bytes& bytes, std::string_view take = "") {
  Read out;
  io::Reader r(bytes);
  auto blocks = read_blocks_with(r, false, 4, [&](const TaggedBlock& b, std::size_t index) {
    out.seen.emplace_back(std::string(b.key.begin(), b.key.end()), index);
    return !take.empty() && b.key == key(take) ? BlockStep::Take : BlockStep::Keep;
  });
  EXPECT_TRUE(blocks) << blocks.error().message();
  EXPECT_TRUE(r.at_end());
  out.blocks = blocks.value_or(Blocks{});
  return out;
}

TEST(ReadBlocksWith, PaddingAtAlignment4) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::optional<Bytes> padding;  // of the first block
    std::size_t blocks;
    Bytes trailing;
  };
  const Bytes next = cat({head("abcd", 0)});
  const std::vector<Case> cases = {
      {"3 zero bytes before the next block", cat({head("Txt2", 5), text("hello"), {0, 0, 0}, next}),
       std::nullopt, 2, {}},
      {"the next block right after", cat({head("Txt2", 5), text("hello"), next}), Bytes{}, 2, {}},
      {"non-zero bytes and no signature in reach",
       cat({head("Txt2", 5), text("hello"), {1, 2, 3}, text("tail bytes")}), Bytes{}, 1,
       cat({{1, 2, 3}, text("tail bytes")})},
      {"two pad bytes where three were due", cat({head("Txt2", 5), text("hello"), {0, 0}, next}),
       Bytes{0, 0}, 2, {}},
      {"1 to 3 bytes at the end are padding", cat({head("Txt2", 4), text("abcd"), {0, 0}}),
       Bytes{0, 0}, 1, {}},
      {"7 stray bytes after the last block", cat({head("Txt2", 4), text("abcd"), text("1234567")}),
       std::nullopt, 1, text("1234567")},
  };
  for (const Case& c : cases) {
    const Read read = read_global(c.bytes);
    ASSERT_EQ(read.blocks.blocks.size(), c.blocks) << c.what;
    EXPECT_EQ(read.blocks.blocks[0].padding, c.padding) << c.what;
    EXPECT_EQ(read.blocks.trailing, c.trailing) << c.what;
    Bytes out;
    ASSERT_TRUE(write_blocks(out, read.blocks.blocks, false));
    out.insert(out.end(), read.blocks.trailing.begin(), read.blocks.trailing.end());
    EXPECT_EQ(out, c.bytes) << c.what;
  }
}

TEST(ReadBlocksWith, StepSeesEveryBlockWithTheKeptCountBeforeIt) {
  const Bytes bytes = cat({head("Patt", 4), text("abcd"), head("Lr16", 4), text("efgh"),
                           head("lnk2", 4), text("ijkl")});
  const Read read = read_global(bytes, "Lr16");
  EXPECT_EQ(read.seen, (std::vector<std::pair<std::string, std::size_t>>{
                           {"Patt", 0}, {"Lr16", 1}, {"lnk2", 1}}));
  ASSERT_EQ(read.blocks.blocks.size(), 2u);
  EXPECT_EQ(read.blocks.blocks[1].key, key("lnk2"));
}

TEST(ReadBlocksWith, LengthPastTheEndFails) {
  const Bytes bytes = cat({head("Layr", 100), text("short")});
  io::Reader r(bytes);
  auto blocks = read_blocks_with(r, false, 4, [](const TaggedBlock&, std::size_t) { return BlockStep::Keep; });
  ASSERT_FALSE(blocks);
  EXPECT_EQ(blocks.error().message(), "unexpected end of data at offset 12 (needed 95 more bytes)");
}

}  // namespace
}  // namespace marblewick_psd::tagged
