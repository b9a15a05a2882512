// The fuzz seeds are written by a separate Python script from the format's
// layout: the valid ones must read back, which checks the reader against a
// second writer.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "libs/affinity/container.hpp"
#include "libs/affinity/stream.hpp"

namespace marblewick_affinity {
namespace {

std::vector<std::byte> seed(const std::string& path) {
  std::ifstream in("fuzz/corpus/" + path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::byte> out(chars.size());
  std::memcpy(out.data(), chars.data(), chars.size());
  return out;
}

TEST(AffinityCorpus, ValidContainerSeedsRead) {
  for (const char* name : {"ft3_entries", "fat_entries", "ft2_entries", "ft4_two_generations"}) {
    const auto file = seed(std::string("container/") + name);
    ASSERT_FALSE(file.empty()) << name;
    auto a = container::Archive::open(file, ReadLimits{});
    ASSERT_TRUE(a) << name << ": " << a.error().message();
    EXPECT_EQ(a->entries().size(), 4u) << name;
    for (const char* entry : {"doc.dat", "tile", "plain"}) {
      auto got = a->read(entry);
      EXPECT_TRUE(got) << name << " " << entry << ": " << (got ? "" : got.error().message());
    }
    // The delta entry's checksum is of the stored bytes, not the result.
    auto delta = a->read("delta");
    ASSERT_FALSE(delta) << name;
    EXPECT_EQ(delta.error(), Error::damaged("archive entry checksum mismatch")) << name;
    auto doc = a->read("doc.dat");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(stream::parse(*doc)) << name;
  }
  EXPECT_EQ(container::Archive::open(seed("container/cycle"), ReadLimits{}).error(),
            Error::damaged("allocation tables form a cycle"));
}

TEST(AffinityCorpus, ValidStreamSeedsParse) {
  for (const char* name : {"scalars", "arrays", "objects", "version_2", "deep"}) {
    const auto bytes = seed(std::string("stream/") + name);
    ASSERT_FALSE(bytes.empty()) << name;
    auto s = stream::parse(bytes);
    EXPECT_TRUE(s) << name << ": " << s.error().message();
  }
  auto s = stream::parse(seed("stream/objects"));
  ASSERT_TRUE(s);
  const auto chld = s->obj(0, "Chld");
  ASSERT_TRUE(chld);
  EXPECT_EQ(s->obj(*chld, "self"), chld);
  EXPECT_EQ(s->objs(0, "kids"), std::vector<std::uint32_t>{*chld});
  EXPECT_EQ(stream::parse(seed("stream/long_array")).error(), Error::damaged("array longer than its data"));
}

}  // namespace
}  // namespace marblewick_affinity
