// Profile identity: the content hash (its value, its length prefix, its
// cell carried by copies) and the comparisons by bytes and by colour.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "libs/base/siphash.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/tests/icc_fixture.hpp"
#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::profile {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 132 bytes: declared size 132, "acsp", no tags (an RGB display profile
// with nothing to convert by).
Bytes minimal_icc() {
  Bytes b(132, 0);
  b[3] = 132;
  b[36] = 'a', b[37] = 'c', b[38] = 's', b[39] = 'p';
  return b;
}

Profile parsed(const Bytes& bytes) {
  auto p = Profile::parse(bytes);
  EXPECT_TRUE(p.has_value()) << p.error().message();
  return std::move(*p);
}

std::uint64_t prefixed_siphash(const Bytes& image) {
  std::array<std::byte, 8> length{};
  for (std::size_t i = 0; i < 8; ++i) length[i] = std::byte(image.size() >> (8 * i));
  marblewick_base::SipHasher13 h;
  h.write(length);
  h.write(std::as_bytes(std::span(image)));
  return h.finish();
}

// ---------------------------------------------------------------------------
// Content hash

// Reference values: SipHash-1-3, zero key, over the 8-byte little-endian
// length followed by the image, computed independently of this code.
TEST(ContentHash, PinnedValues) {
  Bytes extended = minimal_icc();
  extended.insert(extended.end(), 4, 0);  // past the declared size

  struct Case {
    const char* name;
    Profile profile;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"132-byte parse", parsed(minimal_icc()), 0xb5ca2a95bee00c03ull},
      {"same with 4 bytes past its declared end", parsed(extended), 0x5f48398f2bb9b1ccull},
      // A default profile has no bytes: its 216-byte encoding is hashed.
      {"built, no bytes", Profile{}, 0xec0ae3eb7635170aull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.profile.content_hash(), c.hash) << c.name;
  }
}

TEST(ContentHash, IsTheLengthPrefixedHashOfTheEncoding) {
  const Profile built = memory_profiles::rgb_matrix(Curve::gamma(1.8));
  const Bytes image = write::encode(built);
  const std::uint64_t h = built.content_hash();
  EXPECT_EQ(h, prefixed_siphash(image));
  EXPECT_NE(h, marblewick_base::siphash13(std::as_bytes(std::span(image))));
  EXPECT_FALSE(built.bytes);  // the encoding was dropped, not attached

  // Attaching that encoding changes nothing, nor does a second parse of it.
  const Profile attached = Profile(built).with_encoded_bytes();
  EXPECT_EQ(attached.content_hash(), h);
  EXPECT_EQ(parsed(image).content_hash(), h);
}

TEST(ContentHash, ComputedOnceAndCarriedByCopies) {
  const Profile p = parsed(minimal_icc());
  const Profile before = p;  // copied while the cell is empty
  EXPECT_FALSE(p.hash.get());
  const std::uint64_t h = p.content_hash();
  EXPECT_EQ(p.hash.get(), h);
  EXPECT_FALSE(before.hash.get());  // a copy has a cell of its own
  const Profile after = p;
  EXPECT_EQ(after.hash.get(), h);

  // A filled cell is read, never recomputed.
  Profile marked = parsed(minimal_icc());
  marked.hash.fill(7);
  EXPECT_EQ(marked.content_hash(), 7u);
  const Profile marked_copy = marked;
  EXPECT_EQ(marked_copy.content_hash(), 7u);

  // Attaching an encoding empties the cell.
  Profile reencoded = Profile(marked).with_encoded_bytes();
  EXPECT_FALSE(reencoded.hash.get());
  EXPECT_NE(reencoded.content_hash(), 7u);
}

TEST(ContentHash, ConcurrentFirstUseAgrees) {
  const Profile shared = memory_profiles::rgb_matrix(Curve::gamma(2.4));
  const std::uint64_t expected = prefixed_siphash(write::encode(shared));
  std::vector<std::uint64_t> seen(16);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
      threads.emplace_back([&, t] { seen[t] = shared.content_hash(); });
    }
  }
  for (std::uint64_t h : seen) EXPECT_EQ(h, expected);
  EXPECT_EQ(shared.hash.get(), expected);
}

// ---------------------------------------------------------------------------
// Comparison by bytes

TEST(SameBytes, Cases) {
  const Bytes bytes = minimal_icc();
  Bytes extended = bytes;
  extended.push_back(0);

  const Profile first = parsed(bytes);
  const Profile copy = first;
  EXPECT_TRUE(Profile::same_bytes(first, copy));
  EXPECT_FALSE(first.hash.get());  // one shared buffer decides without hashing
  EXPECT_FALSE(copy.hash.get());

  EXPECT_TRUE(Profile::same_bytes(first, parsed(bytes)));          // a second parse
  EXPECT_FALSE(Profile::same_bytes(first, parsed(extended)));      // differs past its end
  EXPECT_FALSE(Profile::same_bytes(parsed(extended), first));

  // A built profile and the parse of its encoding have one image.
  const Profile built = memory_profiles::rgb_matrix();
  EXPECT_TRUE(Profile::same_bytes(built, parsed(write::encode(built))));
  EXPECT_TRUE(Profile::same_bytes(built, built));
  Profile renamed = built;
  renamed.description = "renamed";
  EXPECT_FALSE(Profile::same_bytes(built, renamed));
}

TEST(SameBytes, EqualHashesStillCompareTheBytes) {
  const Profile a = parsed(minimal_icc());
  Bytes other = minimal_icc();
  other[64 + 3] = 1;  // intent byte
  Profile b = parsed(other);
  b.hash.fill(a.content_hash());  // a forced collision
  EXPECT_FALSE(Profile::same_bytes(a, b));

  Bytes longer = minimal_icc();
  longer.push_back(0);
  Profile c = parsed(longer);
  c.hash.fill(a.content_hash());
  EXPECT_FALSE(Profile::same_bytes(a, c));
}

// ---------------------------------------------------------------------------
// Comparison by colour

// A CMYK output profile whose lookups the writer can store: identity A and
// B curves around a 2-point table, lightness 1 - ink * (c + m + y + k).
Profile cmyk(float ink, std::string description) {
  Profile p = memory_profiles::cmyk_lut({0, 0, 0, 1}, ink);
  for (auto& lut : p.a2b) {
    lut->stages.insert(lut->stages.begin(),
                       pipeline::Stage(pipeline::Stage::Curves{std::vector<Curve>(4)}));
    lut->stages.push_back(pipeline::Stage(pipeline::Stage::Curves{std::vector<Curve>(3)}));
  }
  for (auto& lut : p.b2a) {
    lut->stages.insert(lut->stages.begin(),
                       pipeline::Stage(pipeline::Stage::Curves{std::vector<Curve>(3)}));
    lut->stages.push_back(pipeline::Stage(pipeline::Stage::Curves{std::vector<Curve>(4)}));
  }
  p.description = std::move(description);
  return p;
}

Profile described(Profile p, std::string description) {
  p.description = std::move(description);
  return p;
}

TEST(SameColors, Cases) {
  using memory_profiles::gray;
  using memory_profiles::identity_space;
  using memory_profiles::rgb_matrix;
  const Profile rgb = rgb_matrix(Curve::gamma(2.2));
  // Colorants quantised to s15Fixed16 by the encoding move colours by far
  // less than 0.5.
  const Profile rgb_parsed = parsed(write::encode(described(rgb, "parsed twin")));
  Profile six = identity_space(ColorSpace::color(6), Pcs::Lab);

  struct Case {
    const char* name;
    Profile a, b;
    bool same;
  };
  const Case cases[] = {
      {"built and parsed RGB, other texts", rgb, rgb_parsed, true},
      {"RGB, copyright only", rgb, [&] {
         Profile p = rgb;
         p.copyright = "another";
         return p;
       }(), true},
      {"RGB, other gamma", rgb, rgb_matrix(Curve::gamma(1.8)), false},
      {"RGB and grey", rgb, gray(Pcs::Xyz), false},
      {"grey, other texts", gray(Pcs::Xyz), described(gray(Pcs::Xyz), "grey twin"), true},
      {"grey, other gamma", gray(Pcs::Xyz), gray(Pcs::Xyz, Curve::gamma(1.0)), false},
      {"CMYK, other texts", cmyk(0.2f, "one"), cmyk(0.2f, "two"), true},
      {"CMYK, other ink", cmyk(0.2f, "one"), cmyk(0.25f, "two"), false},
      {"six colours", six, described(six, "six twin"), false},
      {"unknown space", identity_space(ColorSpace::unknown(0x41424344), Pcs::Lab),
       described(identity_space(ColorSpace::unknown(0x41424344), Pcs::Lab), "twin"), false},
      // No matrix/TRC and no lookups: no conversion to Lab can be built.
      {"RGB without colorants", described(Profile{}, "x"), described(Profile{}, "y"), false},
      {"built-in Lab and its twin", builtin::Builtin::profile(builtin::Builtin::LabD50),
       described(builtin::Builtin::profile(builtin::Builtin::LabD50), "twin"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Profile::same_colors(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(Profile::same_colors(c.b, c.a), c.same) << c.name << " (swapped)";
  }
}

// Equal images decide before any conversion is built: these two cannot be
// converted at all.
TEST(SameColors, EqualBytesNeedNoTransform) {
  const Profile a = parsed(minimal_icc());
  const Profile b = parsed(minimal_icc());
  EXPECT_TRUE(Profile::same_colors(a, b));
  Bytes extended = minimal_icc();
  extended.push_back(0);
  EXPECT_FALSE(Profile::same_colors(a, parsed(extended)));
}

// Half a Lab unit is the limit: a grey curve whose lightness moves by a
// little less passes, by a little more fails.
TEST(SameColors, ThresholdIsHalfALabUnit) {
  using memory_profiles::gray;
  const auto shifted = [](float dl) {
    // Table curve through (0, 0) and (1, 1) whose middle sample moves the
    // mid grey's Y; only probes near the middle move noticeably.
    std::vector<float> samples(17);
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<float>(k) / 16.0f;
    samples[8] += dl;
    return gray(Pcs::Lab, Curve::table(std::move(samples)));
  };
  const Profile base = shifted(0.0f);
  // With Lab connection the grey curve gives L / 100 directly, so a sample
  // moved by d moves L by 100 d at that probe.
  EXPECT_TRUE(Profile::same_colors(base, shifted(0.0049f)));
  EXPECT_FALSE(Profile::same_colors(base, shifted(0.0051f)));
}

}  // namespace
}  // namespace marblewick_cms::profile
