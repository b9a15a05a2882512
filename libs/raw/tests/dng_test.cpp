#include "libs/raw/dng.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libs/raw/opcodes.hpp"
#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace marblewick_raw::dng {
namespace {

using fixtures::TiffWriter;

const Limits kLimits{1 << 24, 1 << 26, 1 << 14, 1 << 14};

// A DNG of a w x h 16-bit CFA plane in one uncompressed strip; `edit`
// adds tags to IFD0 and the raw IFD (a SubIFD).
struct Dng {
  std::uint32_t w = 8, h = 6;
  std::vector<std::uint16_t> samples;
  std::function<void(TiffWriter&, std::size_t ifd0, std::size_t raw)> edit;
  bool cfa = true;
  std::uint32_t spp = 1;
  std::vector<std::int64_t> pattern = {0, 1, 1, 2};
  std::int64_t photometric = 0;  // 0: CFA or LinearRaw by `cfa`

  std::vector<std::uint8_t> bytes() {
    if (samples.empty()) {
      for (std::uint32_t i = 0; i < w * h * spp; ++i) samples.push_back(static_cast<std::uint16_t>(i * 7 + 100));
    }
    TiffWriter t(true);
    const auto ifd0 = t.add_ifd();
    const auto raw = t.add_ifd();
    t.ints(ifd0, 254, 4, {1});
    t.ints(ifd0, 256, 4, {2});
    t.ints(ifd0, 257, 4, {2});
    t.ints(ifd0, 262, 3, {2});
    t.ifd_offsets(ifd0, 330, {raw});
    t.ints(raw, 254, 4, {0});
    t.ints(raw, 256, 4, {w});
    t.ints(raw, 257, 4, {h});
    t.ints(raw, 258, 3, {16});
    t.ints(raw, 259, 3, {1});
    t.ints(raw, 262, 3, {photometric != 0 ? photometric : cfa ? 32803 : 34892});
    t.ints(raw, 277, 3, {spp});
    if (cfa) t.ints(raw, 33422, 1, pattern);
    std::vector<std::uint8_t> data;
    for (std::uint16_t v : samples) data.insert(data.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    t.block_offsets(raw, 273, {t.add_block(data)}, 279);
    if (edit) edit(t, ifd0, raw);
    return t.bytes();
  }
};

std::expected<sensor::Sensor, RawError> run(std::vector<std::uint8_t> bytes) {
  static std::vector<std::uint8_t> keep;
  keep = std::move(bytes);
  return decode(*tiff::Tiff::from_header(keep), kLimits);
}

TEST(RawDng, DecodesTheMosaicAndItsTags) {
  Dng d;
  d.edit = [](TiffWriter& t, std::size_t ifd0, std::size_t raw) {
    t.ascii(ifd0, 271, "Maker");
    t.ascii(ifd0, 272, "Model");
    t.ascii(ifd0, 50708, "Unique Model");
    t.ints(ifd0, 274, 3, {6});
    t.rationals(ifd0, 50730, 10, {{2, 1}});
    t.rationals(raw, 51109, 10, {{-1, 2}});
    t.ints(raw, 50829, 4, {1, 2, 5, 8});  // top, left, bottom, right
    t.ints(raw, 50713, 3, {2, 2});
    t.ints(raw, 50714, 4, {10, 11, 12, 13});
    t.ints(raw, 50717, 4, {4000});
    t.rationals(ifd0, 50721, 10, {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}});
    t.ints(ifd0, 50778, 3, {21});
    t.rationals(ifd0, 50728, 5, {{1, 2}, {1, 1}, {3, 4}});
  };
  auto s = run(d.bytes());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->samples, d.samples);
  EXPECT_EQ(s->width, 8u);
  EXPECT_EQ(s->height, 6u);
  EXPECT_EQ(s->format, sensor::RawFormat::Dng);
  EXPECT_EQ(s->make, "Maker");
  EXPECT_EQ(s->model, "Unique Model");
  EXPECT_EQ(s->orientation, 6);
  EXPECT_EQ(s->baseline_exposure, 1.5);
  EXPECT_EQ(s->active_area, (sensor::Area{2, 1, 6, 4}));
  EXPECT_EQ(s->crop, s->active_area);
  ASSERT_TRUE(s->cfa);
  EXPECT_EQ(s->cfa->origin_x, 2u);
  EXPECT_EQ(s->cfa->origin_y, 1u);
  EXPECT_EQ(s->black, (sensor::BlackLevels{{10, 11, 12, 13}, {}, {}, 2, 2}));
  EXPECT_EQ(s->white, (std::array<float, 3>{4000, 4000, 4000}));
  ASSERT_EQ(s->color.calibrations.size(), 1u);
  EXPECT_EQ(s->color.calibrations[0].temperature, 6504);
  EXPECT_EQ(s->color.as_shot_neutral, (color::Vec3{0.5, 1, 0.75}));
  EXPECT_TRUE(s->notes.empty());
}

TEST(RawDng, RawIfdChoice) {
  // A reduced CFA IFD (NewSubFileType 1) of larger area is not a candidate;
  // of two equal candidates the later one wins.
  Dng d;
  d.edit = [](TiffWriter& t, std::size_t ifd0, std::size_t) {
    const auto reduced = t.add_ifd();
    t.ints(reduced, 254, 4, {1});
    t.ints(reduced, 256, 4, {100});
    t.ints(reduced, 257, 4, {100});
    t.ints(reduced, 262, 3, {32803});
    const auto later = t.add_ifd();
    t.ints(later, 256, 4, {8});
    t.ints(later, 257, 4, {6});
    t.ints(later, 262, 3, {32803});
    t.ints(later, 258, 3, {8});
    t.ints(later, 33422, 1, {2, 1, 1, 0});
    t.block_offsets(later, 273, {t.add_block(std::vector<std::uint8_t>(48, 9))}, 279);
    t.link_next(ifd0, reduced);
    t.link_next(reduced, later);
  };
  auto s = run(d.bytes());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->samples, std::vector<std::uint16_t>(48, 9));
  EXPECT_EQ(s->cfa->colors, (std::vector<std::uint8_t>{2, 1, 1, 0}));
  EXPECT_EQ(s->white[0], 255);
}

TEST(RawDng, RefusedFiles) {
  struct Case {
    std::string name;
    std::function<void(TiffWriter&, std::size_t, std::size_t)> edit;
    RawError error;
    bool cfa = true;
    std::uint32_t spp = 1;
    std::vector<std::int64_t> pattern = {0, 1, 1, 2};
    std::int64_t photometric = 0;
  };
  std::vector<std::int64_t> xtrans;
  for (const char* c = "GGRGGBGGBGGRBRGRBGGGBGGRGGRGGBRBGBRG"; *c; ++c) xtrans.push_back(*c == 'R' ? 0 : *c == 'G' ? 1 : 2);
  const auto none = [](TiffWriter&, std::size_t, std::size_t) {};
  const std::vector<Case> cases = {
      {"no raw", none, RawError::malformed("DNG has no raw image"), true, 1, {0, 1, 1, 2}, 2},
      {"three values", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 33421, 3, {1, 3}); },
       RawError::malformed("bad CFA pattern")},
      {"planes", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 50710, 1, {0, 1, 2, 3}); },
       RawError::unsupported("CFA plane colours [0, 1, 2, 3] (only red, green, blue)")},
      {"layout", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 50711, 3, {2}); },
       RawError::unsupported("non-rectangular CFA layout")},
      {"three", none, RawError::malformed("bad CFA pattern"), true, 1, {0, 1, 2}},
      {"cyan", none, RawError::unsupported("CFA colours other than red, green and blue"), true, 1, {0, 1, 1, 3}},
      {"x-trans", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 33421, 3, {6, 6}); },
       RawError::unsupported("6x6 non-Bayer CFA (e.g. X-Trans)"), true, 1, xtrans},
      {"empty area", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 50829, 4, {6, 0, 9, 8}); },
       RawError::malformed("empty active area")},
      {"negative crop", [](TiffWriter& t, std::size_t, std::size_t raw) { t.rationals(raw, 50720, 10, {{-1, 1}, {4, 1}}); },
       RawError::malformed("invalid DNG DefaultCropSize")},
      {"cfa rgb", none, RawError::unsupported("CFA data with 3 samples per pixel"), true, 3},
      {"linear two", none, RawError::unsupported("LinearRaw data with 2 samples per pixel"), false, 2},
  };
  for (const Case& c : cases) {
    Dng d;
    d.edit = c.edit;
    d.cfa = c.cfa;
    d.spp = c.spp;
    d.pattern = c.pattern;
    d.photometric = c.photometric;
    auto s = run(d.bytes());
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error(), c.error) << c.name << ": " << s.error().message();
  }
  const std::vector<std::uint8_t> empty = {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 0, 0};
  EXPECT_EQ(run(empty).error(), RawError::malformed("DNG has no IFD0"));
}

TEST(RawDng, CropsAndNotes) {
  struct Case {
    std::string name;
    std::function<void(TiffWriter&, std::size_t, std::size_t)> edit;
    sensor::Area crop;
    std::vector<std::string> notes;
  };
  const sensor::Area whole{0, 0, 8, 6};
  const std::vector<Case> cases = {
      {"origin 2.5", [](TiffWriter& t, std::size_t, std::size_t raw) {
         t.rationals(raw, 50719, 5, {{5, 2}, {1, 1}});
         t.ints(raw, 50720, 3, {4, 4});
       }, {3, 1, 4, 4}, {}},
      {"one value", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 50719, 3, {1}); }, whole,
       {"incomplete DNG default crop; active area used"}},
      {"one past", [](TiffWriter& t, std::size_t, std::size_t raw) {
         t.ints(raw, 50719, 3, {1, 0});
         t.ints(raw, 50720, 3, {8, 6});
       }, whole, {"out-of-range or empty DNG default crop; active area used"}},
      {"active clipped", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 50829, 4, {0, 0, 10, 10}); },
       whole, {}},
      {"scale", [](TiffWriter& t, std::size_t, std::size_t raw) { t.rationals(raw, 50718, 5, {{1, 1}, {2, 1}}); },
       whole, {"non-square pixels (DefaultScale) are not resampled"}},
      {"profile gain table", [](TiffWriter& t, std::size_t ifd0, std::size_t) { t.field(ifd0, 52525, 7, 1, {0}); },
       whole, {"DNG ProfileGainTableMap (local tone mapping) is not applied"}},
  };
  for (const Case& c : cases) {
    Dng d;
    d.edit = [&](TiffWriter& t, std::size_t ifd0, std::size_t raw) {
      // A colour matrix, so that only the case's notes appear.
      t.ints(ifd0, 50721, 9, {1, 0, 0, 0, 1, 0, 0, 0, 1});
      c.edit(t, ifd0, raw);
    };
    auto s = run(d.bytes());
    ASSERT_TRUE(s) << c.name << ": " << s.error().message();
    EXPECT_EQ(s->crop, c.crop) << c.name;
    EXPECT_EQ(s->notes, c.notes) << c.name;
  }
  EXPECT_EQ(crop_value(-0.0, "X"), 0u);
  EXPECT_EQ(crop_value(1e20, "DefaultCropSize").error(), RawError::malformed("DNG DefaultCropSize is not representable"));
  EXPECT_EQ(crop_value(std::nan(""), "DefaultCropOrigin").error(), RawError::malformed("invalid DNG DefaultCropOrigin"));
}

std::vector<std::uint8_t> be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

std::vector<std::uint8_t> gain_map_params(float gain) {
  std::vector<std::uint8_t> p;
  for (std::uint32_t v : {0u, 0u, 6u, 8u, 0u, 1u, 1u, 1u, 2u, 2u}) {
    auto b = be32(v);
    p.insert(p.end(), b.begin(), b.end());
  }
  for (double v : {1.0, 1.0, 0.0, 0.0}) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    auto hi = be32(static_cast<std::uint32_t>(bits >> 32)), lo = be32(static_cast<std::uint32_t>(bits));
    p.insert(p.end(), hi.begin(), hi.end());
    p.insert(p.end(), lo.begin(), lo.end());
  }
  auto planes = be32(1);
  p.insert(p.end(), planes.begin(), planes.end());
  for (int i = 0; i < 4; ++i) {
    auto g = be32(std::bit_cast<std::uint32_t>(gain));
    p.insert(p.end(), g.begin(), g.end());
  }
  return p;
}

std::vector<std::uint8_t> opcode_list(std::uint32_t count, const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& ops) {
  std::vector<std::uint8_t> out = be32(count);
  for (const auto& [id, params] : ops) {
    for (std::uint32_t v : {id, 0x01030000u, 0u, static_cast<std::uint32_t>(params.size())}) {
      auto b = be32(v);
      out.insert(out.end(), b.begin(), b.end());
    }
    out.insert(out.end(), params.begin(), params.end());
  }
  return out;
}

TEST(RawDng, OpcodeLists) {
  const auto gm = gain_map_params(1.5f);
  Dng d;
  d.edit = [&](TiffWriter& t, std::size_t ifd0, std::size_t raw) {
    t.ints(ifd0, 50721, 9, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    t.field(raw, 51009, 7, 0, {});
    auto list2 = opcode_list(10, {{9, gm}, {1, {1, 2, 3}}, {5, {}}, {3, {}}, {5, {}}});
    t.field(raw, 51009, 7, static_cast<std::uint32_t>(list2.size()), list2);
    auto list3 = opcode_list(2, {{9, gm}, {20, {}}});
    t.field(raw, 51022, 7, static_cast<std::uint32_t>(list3.size()), list3);
  };
  auto s = run(d.bytes());
  ASSERT_TRUE(s) << s.error().message();
  // The first OpcodeList2 entry (empty) wins the look-up: stored order.
  EXPECT_TRUE(s->gain_maps.empty());
  EXPECT_EQ(s->notes, (std::vector<std::string>{"DNG OpcodeList3: GainMap is not applied",
                                                "DNG OpcodeList3: opcode 20 not applied"}));

  const auto list = opcodes::read_list(opcode_list(10, {{9, gm}, {1, {1, 2, 3}}, {5, {}}, {3, {}}, {5, {}}}));
  ASSERT_EQ(list.gain_maps.size(), 1u);
  EXPECT_EQ(list.gain_maps[0].gains, std::vector<float>(4, 1.5f));
  EXPECT_EQ(list.gain_maps[0].bottom, 6u);
  EXPECT_EQ(list.not_applied,
            (std::vector<std::string>{"WarpRectilinear", "FixBadPixelsList", "FixVignetteRadial"}));
  auto bad = gm;
  bad[27] = 0;  // col_pitch 0
  const auto refused = opcodes::read_list(opcode_list(1, {{9, bad}}));
  EXPECT_TRUE(refused.gain_maps.empty());
  EXPECT_EQ(refused.not_applied, std::vector<std::string>{"GainMap"});
  EXPECT_FALSE(opcodes::gain_map(std::span<const std::uint8_t>(gm).first(gm.size() - 1)));
  EXPECT_FALSE(opcodes::gain_map(gain_map_params(std::numeric_limits<float>::infinity())));
}

TEST(RawDng, WhiteAndBlackLevels) {
  struct Case {
    std::string name;
    std::function<void(TiffWriter&, std::size_t, std::size_t)> edit;
    std::array<float, 3> white;
    sensor::BlackLevels black;
  };
  const std::vector<Case> cases = {
      {"default", [](TiffWriter&, std::size_t, std::size_t) {}, {65535, 65535, 65535}, sensor::BlackLevels::uniform(0)},
      {"zero white", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 50717, 3, {0}); },
       {65535, 65535, 65535}, sensor::BlackLevels::uniform(0)},
      {"table", [](TiffWriter& t, std::size_t, std::size_t raw) { t.ints(raw, 50712, 3, {0, 100, 16383, 5}); },
       {16383, 16383, 16383}, sensor::BlackLevels::uniform(0)},
      {"three blacks", [](TiffWriter& t, std::size_t, std::size_t raw) {
         t.ints(raw, 50713, 3, {2, 2});
         t.ints(raw, 50714, 3, {64, 65, 66});
       }, {65535, 65535, 65535}, sensor::BlackLevels::uniform(64)},
      {"deltas", [](TiffWriter& t, std::size_t, std::size_t raw) {
         t.ints(raw, 50714, 3, {5});
         t.rationals(raw, 50715, 10, {{1, 2}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {-1, 1}});
         t.rationals(raw, 50716, 10, {{1, 1}, {2, 1}});  // not one per row: ignored
       }, {65535, 65535, 65535}, sensor::BlackLevels{{5}, {0.5f, 1, 0, 0, 0, 0, 0, -1}, {}, 1, 1}},
  };
  for (const Case& c : cases) {
    Dng d;
    d.edit = [&](TiffWriter& t, std::size_t ifd0, std::size_t raw) {
      t.ints(ifd0, 50721, 9, {1, 0, 0, 0, 1, 0, 0, 0, 1});
      c.edit(t, ifd0, raw);
    };
    auto s = run(d.bytes());
    ASSERT_TRUE(s) << c.name << ": " << s.error().message();
    EXPECT_EQ(s->white, c.white) << c.name;
    EXPECT_EQ(s->black, c.black) << c.name;
  }
  // One white value serves all three planes of LinearRaw; no colour matrix
  // gives a note for colour data.
  Dng linear;
  linear.cfa = false;
  linear.spp = 3;
  linear.edit = [](TiffWriter& t, std::size_t ifd0, std::size_t raw) {
    t.ints(raw, 50717, 3, {1000});
    t.rationals(ifd0, 50730, 10, {{40, 1}});
    t.ints(ifd0, 274, 3, {9});
  };
  auto s = run(linear.bytes());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_FALSE(s->cfa);
  EXPECT_EQ(s->white, (std::array<float, 3>{1000, 1000, 1000}));
  EXPECT_EQ(s->baseline_exposure, 10);
  EXPECT_EQ(s->orientation, 1);
  EXPECT_EQ(s->notes, std::vector<std::string>{"the DNG has no colour matrix; colours are approximate"});
}

}  // namespace
}  // namespace marblewick_raw::dng
