#include "libs/cms/lutfile.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "libs/cms/lutfile/text.hpp"

namespace marblewick_cms::lutfile {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// The eight rows of a size-2 table whose entry k is (k, k + 0.25, k + 0.5) / 8.
std::string eight_rows(int count = 8) {
  std::string out;
  for (int k = 0; k < count; ++k)
    out += fmt::format("{} {} {}\n", k / 8.0, (k + 0.25) / 8.0, (k + 0.5) / 8.0);
  return out;
}

std::string error_of(const std::expected<LutFile, LutError>& r) {
  return r ? std::string("(ok)") : r.error().message;
}

// ---- Text helpers ----

TEST(LutText, NumberGrammar) {
  struct Case {
    const char* token;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"12", 12.0f},       {"12.", 12.0f},        {".5", 0.5f},          {"12.5", 12.5f},
      {"+1.5", 1.5f},      {"-2e3", -2000.0f},    {"1E-2", 0.01f},       {"1e+2", 100.0f},
      {"007", 7.0f},       {"inf", kInf},         {"-Infinity", -kInf},  {"+INF", kInf},
      {"1e39", kInf},      {"-1e39", -kInf},      {"1e-50", 0.0f},       {"0.1", 0.1f},
      {"1e99999999999999999999", kInf},           {"1e-99999999999999999999", 0.0f},
      {"3.4028235e38", 3.4028235e38f},            {"3.4028236e38", kInf},
      {".", std::nullopt}, {"1e", std::nullopt},  {"1e+", std::nullopt}, {"1,5", std::nullopt},
      {"0x10", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},   {"-.", std::nullopt},
      {"e5", std::nullopt}, {"1.2.3", std::nullopt}, {"infinit", std::nullopt},
      {"nan(1)", std::nullopt}, {"++1", std::nullopt}, {"1 ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(text::parse_f32(c.token), c.value);
  }
  EXPECT_TRUE(std::isnan(*text::parse_f32("NaN")));
  EXPECT_TRUE(std::isnan(*text::parse_f32("-nan")));
  EXPECT_TRUE(std::signbit(*text::parse_f32("-0")));
  // The 64-bit reader keeps what a 32-bit float cannot hold.
  EXPECT_EQ(text::parse_f64("1e39"), 1e39);
  EXPECT_EQ(text::parse_f64("0.1"), 0.1);
  EXPECT_EQ(text::parse_f64("1e400"), std::numeric_limits<double>::infinity());
}

TEST(LutText, IntegerGrammar) {
  EXPECT_EQ(text::parse_integer("17"), 17u);
  EXPECT_EQ(text::parse_integer("+17"), 17u);
  EXPECT_EQ(text::parse_integer("0033"), 33u);
  EXPECT_EQ(text::parse_integer("18446744073709551615"), 18446744073709551615ull);
  for (const char* bad : {"18446744073709551616", "-1", "33.0", "", "+", "1e2", "++1", "x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(text::parse_integer(bad), std::nullopt);
  }
}

TEST(LutText, UnicodeWhiteSpace) {
  // No-break space, ogham space, en quad, thin space, line/paragraph
  // separators, narrow no-break, medium math space, ideographic space, NEL.
  const std::string spaces =
      "\t\v\f\r \xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9"
      "\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80\xC2\x85";
  EXPECT_EQ(text::trim(spaces + "a b" + spaces), "a b");
  std::string joined = "1" + spaces + "2\xE2\x80\x8B" + "3";  // U+200B is not white space
  std::string_view r = joined;
  EXPECT_EQ(text::next_token(r), "1");
  EXPECT_EQ(text::next_token(r), "2\xE2\x80\x8B" "3");
  EXPECT_EQ(text::next_token(r), std::nullopt);
  // A byte-order mark is not white space; neither are the bytes of other
  // three-byte characters.
  EXPECT_EQ(text::trim("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
  EXPECT_EQ(text::trim("x\xE2\x80\xA0"), "x\xE2\x80\xA0");
}

TEST(LutText, Lines) {
  auto split = [](std::string_view t) {
    std::vector<std::string> out;
    text::Lines lines(t);
    while (auto l = lines.next()) out.emplace_back(*l);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(split(""), V{});
  EXPECT_EQ(split("a"), V{"a"});
  EXPECT_EQ(split("a\n"), V{"a"});
  EXPECT_EQ(split("a\r\nb\r\n\n"), (V{"a", "b", ""}));
  EXPECT_EQ(split("a\rb\r"), V{"a\rb\r"});
  EXPECT_EQ(split("\n\n"), (V{"", ""}));
}

TEST(LutText, Utf8Repair) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xC0\xAF", fffd + fffd},                   // overlong lead
      {"\xE2\x82", fffd},                          // truncated at the end
      {"\xE2\x82x", fffd + "x"},                   // truncated before ASCII
      {"\xED\xA0\x80", fffd + fffd + fffd},        // surrogate
      {"\xF0\x9F\x98" "x", fffd + "x"},            // maximal subpart is one
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80", fffd},
  };
  for (const auto& c : cases) {
    auto b = bytes_of(c.in);
    EXPECT_EQ(text::decode_utf8_lossy(b), c.out) << c.in;
  }
}

// ---- .cube ----

TEST(LutCube, ThreeDimensionalTableInFileOrder) {
  auto r = parse_cube("LUT_3D_SIZE 2\n" + eight_rows());
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->size, 2u);
  EXPECT_EQ(r->title, "");
  EXPECT_EQ(r->domain_min, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(r->domain_max, (std::array<float, 3>{1, 1, 1}));
  ASSERT_EQ(r->table.size(), 24u);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(r->table[3 * k], static_cast<float>(k / 8.0));
    EXPECT_EQ(r->table[3 * k + 2], static_cast<float>((k + 0.5) / 8.0));
  }
  // Data may come before the keywords; CRLF breaks and a last line without
  // a line feed work.
  std::string crlf = eight_rows() + "LUT_3D_SIZE 2";
  for (std::size_t p = 0; (p = crlf.find('\n', p)) != std::string::npos; p += 2) crlf.insert(p, "\r");
  auto r2 = parse_cube(crlf);
  ASSERT_TRUE(r2) << error_of(r2);
  EXPECT_EQ(r2->table, r->table);
}

TEST(LutCube, ErrorMessages) {
  struct Case {
    std::string text, message;
  };
  const std::string rows = eight_rows();
  const Case cases[] = {
      {"LUT_3D_SIZE 2\n" + eight_rows(7), "expected 8 entries, found 7"},
      {"lut_3d_size 2\n" + rows, "no LUT_3D_SIZE in .cube file"},
      {"LUT_3D_SIZE 0\n" + rows, "no LUT_3D_SIZE in .cube file"},
      {rows, "no LUT_3D_SIZE in .cube file"},
      {"LUT_1D_SIZE 1\n0 0 0\n", "no LUT_3D_SIZE in .cube file"},
      {"\xEF\xBB\xBFLUT_3D_SIZE 2\n" + rows, "no LUT_3D_SIZE in .cube file"},
      {"LUT_3D_SIZE 33.0\n", "bad LUT_3D_SIZE"},
      {"LUT_3D_SIZE\n", "bad LUT_3D_SIZE"},
      {"LUT_3D_SIZE -2\n", "bad LUT_3D_SIZE"},
      {"LUT_3D_SIZE 18446744073709551616\n", "bad LUT_3D_SIZE"},
      {"LUT_1D_SIZE two\n", "bad LUT_1D_SIZE"},
      {"LUT_3D_SIZE 1\n0 0 0\n", "unsupported LUT size 1"},
      {"LUT_3D_SIZE 130\n", "unsupported LUT size 130"},
      {"LUT_3D_SIZE 18446744073709551615\n", "unsupported LUT size 18446744073709551615"},
      // An unsupported size is refused at its own line, before any data line
      // is read: the broken line after it is never reached.
      {"LUT_3D_SIZE 256\n", "unsupported LUT size 256"},
      {"LUT_3D_SIZE 256\n0 0 0\n0.1 0.2\n", "unsupported LUT size 256"},
      {"LUT_3D_SIZE 256\nLUT_3D_SIZE 2\n" + rows, "unsupported LUT size 256"},
      {"LUT_3D_SIZE +17\n", "expected 4913 entries, found 0"},
      {"LUT_3D_SIZE 2 extra words\nLUT_3D_SIZE 3\n" + rows, "expected 27 entries, found 8"},
      {"LUT_3D_SIZE 2\n-x 0 0\n", "bad number in `-x 0 0`"},
      {"LUT_3D_SIZE 2\n  .5e 0 0   # note\n", "bad number in `.5e 0 0`"},
      {"LUT_3D_SIZE 2\n0.1 0.2\n", "bad data line `0.1 0.2`"},
      {"LUT_3D_SIZE 2\n0.1 0.2 0.3 0.4\n", "bad data line `0.1 0.2 0.3 0.4`"},
      {"LUT_3D_SIZE 2\n  DOMAIN_MIN 0 0 # two\t\n", "bad line `DOMAIN_MIN 0 0`"},
      {"LUT_3D_SIZE 2\nDOMAIN_MAX 1 1 1 1\n", "bad line `DOMAIN_MAX 1 1 1 1`"},
      {"LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 0 1\n" + rows,
       "DOMAIN_MIN [0.0, 0.0, 0.0] must lie below DOMAIN_MAX [1.0, 0.0, 1.0]"},
      {"LUT_3D_SIZE 2\nDOMAIN_MIN 0.00001 -0.5 0.1\nDOMAIN_MAX 1e16 1 nan\n",
       "DOMAIN_MIN [1e-5, -0.5, 0.1] must lie below DOMAIN_MAX [1e16, 1.0, NaN]"},
      {"LUT_3D_SIZE 2\nDOMAIN_MAX 1 inf 1\n",
       "DOMAIN_MIN [0.0, 0.0, 0.0] must lie below DOMAIN_MAX [1.0, inf, 1.0]"},
      // A missing size wins over a bad domain.
      {"DOMAIN_MAX 1 0 1\n" + rows, "no LUT_3D_SIZE in .cube file"},
      // Too large for a float, or not a number, after a leading number.
      {"LUT_3D_SIZE 2\n" + eight_rows(7) + "0 0 1e39\n", "non-finite LUT value"},
      {"LUT_3D_SIZE 2\n" + eight_rows(7) + "0 nan 0\n", "non-finite LUT value"},
      // A line starting with a letter is no data line.
      {"LUT_3D_SIZE 2\n" + eight_rows(7) + "inf 0 0\n", "expected 8 entries, found 7"},
      {"LUT_1D_SIZE 2\n0 0 0\n0.5 0.5 0.5\n1 1 1\n", "no LUT_3D_SIZE in .cube file"},
      {"LUT_1D_SIZE 6148914691236517206\n", "unsupported 1D LUT size 6148914691236517206"},
      {"LUT_1D_SIZE 6148914691236517205\n", "no LUT_3D_SIZE in .cube file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(parse_cube(c.text)), c.message);
  }
  // The display form of an error is its message alone.
  EXPECT_EQ(parse_cube("").error().to_string(), "no LUT_3D_SIZE in .cube file");
}

TEST(LutCube, LargestSizeIsAccepted) {
  std::string text = "LUT_3D_SIZE 129\n";
  const std::size_t points = 129ull * 129 * 129;
  text.reserve(text.size() + points * 6);
  for (std::size_t k = 0; k < points; ++k) text += "0 1 0\n";
  auto r = parse_cube(text);
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->size, 129u);
  EXPECT_EQ(r->table.size(), 3 * points);
  EXPECT_EQ(r->table[3 * points - 2], 1.0f);
}

TEST(LutCube, DataLines) {
  auto r = parse_cube("LUT_3D_SIZE 2\n0.5 0.5 0.5 # mid grey\n0.1 0.2 oops 0.3\nx 0 0 0\n" +
                      eight_rows(6));
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ((std::vector<float>(r->table.begin(), r->table.begin() + 6)),
            (std::vector<float>{0.5f, 0.5f, 0.5f, 0.1f, 0.2f, 0.3f}));
}

TEST(LutCube, Titles) {
  struct Case {
    std::string line, title;
  };
  const Case cases[] = {
      {"TITLE \"Film #2\" # graded", "Film #2"},
      {"TITLE Film #2", "Film"},
      {"   TITLE   My  Look  ", "My  Look"},
      {"TITLE \"\"Quoted\" inner\"\"", "Quoted\" inner"},
      {"TITLE \" padded \"", " padded "},
      {"TITLE \"unclosed # cut", "unclosed"},
      {"TITLE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = parse_cube(c.line + "\nLUT_3D_SIZE 2\n" + eight_rows());
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->title, c.title);
  }
  auto later = parse_cube("TITLE \"a\"\nTITLE \"b\"\nLUT_3D_SIZE 2\n" + eight_rows());
  EXPECT_EQ(later->title, "b");
  // Keywords are exact: a glued quote makes another word, which is ignored.
  auto glued = parse_cube("TITLE\"a\"\nLUT_3D_SIZE 2\n" + eight_rows());
  EXPECT_EQ(glued->title, "");
}

TEST(LutCube, Domains) {
  struct Case {
    std::string header;
    std::array<float, 3> lo, hi;
  };
  const Case cases[] = {
      {"DOMAIN_MIN -0.5 0 0.25\nDOMAIN_MAX 1 2 x 3", {-0.5f, 0, 0.25f}, {1, 2, 3}},
      {"LUT_3D_INPUT_RANGE 0 4", {0, 0, 0}, {4, 4, 4}},
      {"LUT_1D_INPUT_RANGE -1 1", {-1, -1, -1}, {1, 1, 1}},
      {"LUT_3D_INPUT_RANGE 0 4 5", {0, 0, 0}, {1, 1, 1}},
      {"LUT_3D_INPUT_RANGE 7", {0, 0, 0}, {1, 1, 1}},
      {"DOMAIN_MAX 9 9 9\nLUT_3D_INPUT_RANGE 0 4", {0, 0, 0}, {4, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    auto r = parse_cube(c.header + "\nLUT_3D_SIZE 2\n" + eight_rows());
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->domain_min, c.lo);
    EXPECT_EQ(r->domain_max, c.hi);
  }
}

// Value of channel c at grid point i of an expanded 1D table.
float at33(const LutFile& lut, int ri, int gi, int bi, int c) {
  return lut.table[3 * (ri + 33 * (gi + 33 * bi)) + c];
}

TEST(LutCube, OneDimensionalTablesExpand) {
  auto up = parse_cube("TITLE \"ramp\"\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
  ASSERT_TRUE(up) << error_of(up);
  EXPECT_EQ(up->size, 33u);
  EXPECT_EQ(up->title, "ramp");
  EXPECT_EQ(up->table.size(), 3u * 33 * 33 * 33);
  EXPECT_EQ(*up, [] {
    auto id = LutFile::identity(33);
    id.title = "ramp";
    return id;
  }());
  auto down = parse_cube("LUT_1D_SIZE 2\n1 1 1\n0 0 0\n");
  ASSERT_TRUE(down);
  for (int i = 0; i <= 32; ++i) {
    EXPECT_EQ(at33(*down, i, 0, 32, 0), 1.0f - i / 32.0f);
    EXPECT_EQ(at33(*down, 0, i, 0, 1), 1.0f - i / 32.0f);
    EXPECT_EQ(at33(*down, 32, 0, i, 2), 1.0f - i / 32.0f);
  }
  // Channels are independent, interpolated linearly between entries, and
  // clamped to [0, 1]; the file's domain maps the grid onto the entries and
  // the result has the default domain.
  auto curve = parse_cube(
      "DOMAIN_MIN 0 0 0.5\nDOMAIN_MAX 1 2 1\nLUT_1D_SIZE 3\n0 0 -1\n0.25 0.5 0.5\n1 1 2\n");
  ASSERT_TRUE(curve) << error_of(curve);
  EXPECT_EQ(curve->domain_max, (std::array<float, 3>{1, 1, 1}));
  EXPECT_FLOAT_EQ(at33(*curve, 8, 0, 0, 0), 0.125f);  // x 0.25: halfway to entry 1
  EXPECT_FLOAT_EQ(at33(*curve, 24, 0, 0, 0), 0.625f);
  EXPECT_FLOAT_EQ(at33(*curve, 0, 16, 0, 1), 0.25f);  // x 0.5 of domain 0..2
  EXPECT_EQ(at33(*curve, 0, 32, 0, 1), 0.5f);
  EXPECT_EQ(at33(*curve, 0, 0, 0, 2), 0.0f);          // below the domain: entry 0, clamped
  EXPECT_EQ(at33(*curve, 0, 0, 16, 2), 0.0f);         // x 0.5: entry 0 (-1) clamped
  EXPECT_EQ(at33(*curve, 0, 0, 24, 2), 0.5f);         // x 0.75: entry 1
  EXPECT_EQ(at33(*curve, 0, 0, 32, 2), 1.0f);         // entry 2 (2) clamped
  // Infinite entries are clamped; a NaN blend becomes 0.
  auto wild = parse_cube("LUT_1D_SIZE 2\n0 1 0\n1e39 nan 1\n");
  ASSERT_TRUE(wild) << error_of(wild);
  EXPECT_EQ(at33(*wild, 32, 0, 0, 0), 1.0f);
  EXPECT_EQ(at33(*wild, 0, 16, 0, 1), 0.0f);
  // A 3D size wins over a 1D size.
  auto both = parse_cube("LUT_1D_SIZE 2\nLUT_3D_SIZE 2\n" + eight_rows());
  ASSERT_TRUE(both);
  EXPECT_EQ(both->size, 2u);
}

// ---- Choosing the format ----

TEST(LutParse, FormatByNameThenContent) {
  const std::string look = " \n <size>2</size><data>" + std::string(8 * 24, '0') + "</data>";
  const std::string cube = "LUT_3D_SIZE 2\n" + eight_rows();
  std::string threedl;
  for (int k = 0; k < 8; ++k) threedl += "0 0 0\n";
  struct Case {
    std::string name, text;
    bool ok;
  };
  const Case cases[] = {
      {"Look.3DL", threedl, true},      {"dir.cube/a.3dl", threedl, true},
      {"grade.cube", look, true},       {"x.LOOK", look, true},
      {"lut", cube, true},              {"lut.cube", cube, true},
      {"lut.look", cube, false},        {"lut.3dl", look, false},
      {"a.3dl.txt", threedl, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = bytes_of(c.text);
    auto r = parse(c.name, b);
    EXPECT_EQ(r.has_value(), c.ok) << error_of(r);
  }
  EXPECT_EQ(error_of(parse("lut.look", bytes_of(cube))), "no <size> in .look");
  EXPECT_EQ(error_of(parse("a.3dl.txt", bytes_of(threedl))), "no LUT_3D_SIZE in .cube file");
  // Invalid UTF-8 is repaired before reading.
  auto r = parse("t.cube", bytes_of("TITLE \"caf\xE9\"\nLUT_3D_SIZE 2\n" + eight_rows()));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->title, "caf\xEF\xBF\xBD");
}

// ---- .3dl ----

// A ".3dl" text of m^3 rows (blue fastest) with row k = (k, 2k, 3k) mod top,
// and an input-level header of m numbers.
std::string threedl_text(int m, int top, std::size_t rows) {
  std::string out = "# comment\n3DMESH\nMesh 4 12\n";
  for (int i = 0; i < m; ++i) out += fmt::format("{} ", i * 64);
  out += "\n";
  for (std::size_t k = 0; k < rows; ++k)
    out += fmt::format("{} {} {}\n", k % (top + 1), (2 * k) % (top + 1), top);
  return out;
}

TEST(Lut3dl, ScaleFollowsLargestValue) {
  struct Case {
    int top;
    double scale;
  };
  for (auto c : {Case{4095, 4095}, Case{1023, 1023}, Case{1000, 1023}, Case{1024, 4095},
                 Case{16383, 16383}, Case{65535, 65535}, Case{70000, 70000}}) {
    SCOPED_TRACE(c.top);
    auto r = parse_3dl(threedl_text(17, c.top, 4913));
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->size, 17u);
    EXPECT_EQ(r->title, "");
    // Row k = 20 is grid point ri 0, gi 1, bi 3.
    const std::size_t at = 3 * (0 + 17 * (1 + 17 * 3));
    EXPECT_EQ(r->table[at], static_cast<float>((20 % (c.top + 1)) / c.scale));
    EXPECT_EQ(r->table[at + 2], static_cast<float>(c.top / c.scale));
  }
  // Values within 0..1 are taken as they are.
  auto unit = parse_3dl("0 0 0\n0.5 0.25 1\n" + std::string("0 0 0\n") + "0 0 0\n0 0 0\n0 0 0\n0 0 0\n1 1 1\n");
  ASSERT_TRUE(unit) << error_of(unit);
  // The second row is blue index 1, red and green index 0.
  EXPECT_EQ((std::vector<float>(unit->table.begin() + 12, unit->table.begin() + 15)),
            (std::vector<float>{0.5f, 0.25f, 1.0f}));
  EXPECT_EQ((std::vector<float>(unit->table.end() - 3, unit->table.end())),
            (std::vector<float>{1, 1, 1}));
  // Division happens in 64 bits: 0.1 / 1023 narrowed once.
  auto fine = parse_3dl("1023 0 0.1\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->table[2], static_cast<float>(0.1 / 1023.0));
  EXPECT_EQ(fine->table[0], 1.0f);
}

TEST(Lut3dl, RowsAndErrors) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {threedl_text(17, 4095, 4912), "4912 rows is not a cube"},
      {"0 0 0\n", "1 rows is not a cube"},
      {"", "0 rows is not a cube"},
      // Lines with other than three numbers, lines starting with a letter and
      // comments are not rows.
      {"0 0 0 0\n1 2\nx 1 2 3\n1 2 3 # 4\n", "1 rows is not a cube"},
      {"1 2 x 3\n", "1 rows is not a cube"},
      {std::string(8 * 6, ' ') + "\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 inf\n",
       "non-finite LUT value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(error_of(parse_3dl(c.text)), c.message);
  }
}

TEST(Lut3dl, OverLargeCubeNamesItsSize) {
  // 130^3 rows: beyond the largest table, so no rows are kept.
  std::string text;
  const std::size_t rows = 130ull * 130 * 130;
  text.reserve(rows * 6);
  for (std::size_t k = 0; k < rows; ++k) text += "1 2 3\n";
  EXPECT_EQ(error_of(parse_3dl(text)), "unsupported LUT size 130");
}

// ---- .look ----

std::string hex_floats(const std::vector<float>& values, std::string_view sep = "") {
  std::string out;
  for (float v : values) {
    auto bits = std::bit_cast<std::uint32_t>(v);
    for (int b = 0; b < 4; ++b) out += fmt::format("{:02X}", (bits >> (8 * b)) & 0xFF);
    out += sep;
  }
  return out;
}

std::vector<float> ramp(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i) / 64.0f;
  return v;
}

TEST(LutLook, DataTitleAndAlpha) {
  const auto rgb = ramp(24);
  auto r = parse_look("<look><title>\" My look \"</title><size> 2 </size><data>" +
                      hex_floats(rgb, "\n  ") + "</data></look>");
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->title, "My look");
  EXPECT_EQ(r->size, 2u);
  EXPECT_EQ(r->table, rgb);
  EXPECT_EQ(r->domain_max, (std::array<float, 3>{1, 1, 1}));

  // 4 x size^3 floats: every fourth (alpha) is dropped.
  std::vector<float> rgba, expected;
  for (int p = 0; p < 8; ++p) {
    for (int c = 0; c < 3; ++c) {
      rgba.push_back(p * 0.1f + c * 0.01f);
      expected.push_back(p * 0.1f + c * 0.01f);
    }
    rgba.push_back(std::numeric_limits<float>::quiet_NaN());
  }
  // Lower-case digits, separators and a dangling odd digit are fine.
  std::string data = hex_floats(rgba, " ,");
  for (char& c : data) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto a = parse_look("<size>2</size><data>\"" + data + "F\"</data>");
  ASSERT_TRUE(a) << error_of(a);
  EXPECT_EQ(a->title, "");
  EXPECT_EQ(a->table, expected);
}

TEST(LutLook, ErrorMessages) {
  const std::string data24 = "<data>" + hex_floats(ramp(24)) + "</data>";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {data24, "no <size> in .look"},
      {"<size>two</size>" + data24, "no <size> in .look"},
      {"<size>-2</size>" + data24, "no <size> in .look"},
      {"<Size>2</Size>" + data24, "no <size> in .look"},
      {"<size>2" + data24, "no <size> in .look"},
      {"<size >2</size>" + data24, "no <size> in .look"},
      {"<size>1</size>" + data24, "unsupported LUT size 1"},
      {"<size>130</size>", "unsupported LUT size 130"},
      {"<size>2</size>", "no <data> in .look"},
      {"<size>2</size><data>00", "no <data> in .look"},
      {"<size>2</size><data>" + hex_floats(ramp(23)) + "0000000</data>",
       "expected 8 entries, found 7"},
      {"<size>2</size><data>" + hex_floats(ramp(23)) + "0000C07F</data>", "non-finite LUT value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(error_of(parse_look(c.text)), c.message);
  }
}

// ---- Validation and identity ----

TEST(LutFileCheck, Rules) {
  auto with = [](std::uint64_t size, std::size_t count) {
    LutFile lut;
    lut.size = size;
    lut.table.assign(count, 0.5f);
    return LutFile::check(std::move(lut));
  };
  EXPECT_TRUE(with(129, 3 * 129 * 129 * 129));
  EXPECT_TRUE(with(2, 24));
  EXPECT_EQ(error_of(with(130, 3 * 130 * 130 * 130)), "unsupported LUT size 130");
  EXPECT_EQ(error_of(with(0, 0)), "unsupported LUT size 0");
  EXPECT_EQ(error_of(with(2, 25)), "expected 8 entries, found 8");
  EXPECT_EQ(error_of(with(2, 23)), "expected 8 entries, found 7");
  LutFile bad = *with(2, 24);
  bad.table[5] = -kInf;
  EXPECT_EQ(error_of(LutFile::check(bad)), "non-finite LUT value");
  // Title and domain are not examined; nothing changes.
  LutFile odd = LutFile::identity(3);
  odd.domain_min = {5, 5, 5};
  EXPECT_EQ(*LutFile::check(odd), odd);
}

TEST(LutFileIdentity, Values) {
  auto id3 = LutFile::identity(3);
  EXPECT_EQ(id3.title, "Identity");
  EXPECT_EQ(id3.size, 3u);
  ASSERT_EQ(id3.table.size(), 81u);
  // Point (ri 1, gi 2, bi 0).
  const std::size_t at = 3 * (1 + 3 * (2 + 3 * 0));
  EXPECT_EQ((std::vector<float>(id3.table.begin() + at, id3.table.begin() + at + 3)),
            (std::vector<float>{0.5f, 1.0f, 0.0f}));
  EXPECT_TRUE(LutFile::identity(0).table.empty());
  EXPECT_EQ(LutFile::identity(1).table, (std::vector<float>{0, 0, 0}));
}

// ---- Writing ----

TEST(LutWrite, IdentityText) {
  const std::string text = write_cube(LutFile::identity(2));
  EXPECT_EQ(text,
            "TITLE \"Identity\"\n"
            "LUT_3D_SIZE 2\n"
            "0.000000 0.000000 0.000000\n"
            "1.000000 0.000000 0.000000\n"
            "0.000000 1.000000 0.000000\n"
            "1.000000 1.000000 0.000000\n"
            "0.000000 0.000000 1.000000\n"
            "1.000000 0.000000 1.000000\n"
            "0.000000 1.000000 1.000000\n"
            "1.000000 1.000000 1.000000\n");
  EXPECT_EQ(*parse_cube(text), LutFile::identity(2));
}

TEST(LutWrite, NumbersDomainAndTitle) {
  LutFile lut;
  lut.title = "Say \"cheese\"";
  lut.size = 1;
  lut.domain_min = {-0.25f, 0.0f, 0.5f};
  lut.domain_max = {1.0f, 2.0f, 1e20f};
  // 1/128 and 3/128 are exact ties at the seventh decimal: to even.
  lut.table = {0.0078125f, 0.0234375f, -0.1f, 1.0f, 2.5e-7f};
  EXPECT_EQ(write_cube(lut),
            "TITLE \"Say 'cheese'\"\n"
            "LUT_3D_SIZE 1\n"
            "DOMAIN_MIN -0.25 0 0.5\n"
            "DOMAIN_MAX 1 2 100000000000000000000\n"
            "0.007812 0.023438 -0.100000\n");
  LutFile empty;
  EXPECT_EQ(write_cube(empty), "LUT_3D_SIZE 0\n");
  // Only a domain other than exactly 0..1 is written.
  LutFile one_off = LutFile::identity(2);
  one_off.title.clear();
  one_off.domain_max[2] = 0.5f;
  EXPECT_TRUE(write_cube(one_off).starts_with(
      "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 0.5\n0.000000"));
}

TEST(LutWrite, LineBreaksInTitlesBecomeBlanks) {
  // A ".look" title may span lines; written as ".cube" it must stay on the
  // TITLE line or the text no longer reads.
  auto look = parse_look("<title>Line one\r\nLine two\nthree</title><size>2</size><data>" +
                         hex_floats(ramp(24)) + "</data>");
  ASSERT_TRUE(look) << error_of(look);
  EXPECT_EQ(look->title, "Line one\r\nLine two\nthree");
  const std::string text = write_cube(*look);
  EXPECT_TRUE(text.starts_with("TITLE \"Line one  Line two three\"\nLUT_3D_SIZE 2\n")) << text;
  auto back = parse_cube(text);
  ASSERT_TRUE(back) << error_of(back);
  EXPECT_EQ(back->title, "Line one  Line two three");
  EXPECT_EQ(back->table, look->table);
}

TEST(LutWrite, RoundTripKeepsSixDecimals) {
  LutFile lut;
  lut.title = "Grade #7 \"final\"";
  lut.size = 3;
  lut.domain_min = {-0.125f, 0.1f, 1e-7f};
  lut.domain_max = {1.5f, 0.9f, 3e9f};
  for (int i = 0; i < 81; ++i) lut.table.push_back(std::sin(i * 0.37f) * 1.3f);
  auto back = parse_cube(write_cube(lut));
  ASSERT_TRUE(back) << error_of(back);
  EXPECT_EQ(back->title, "Grade #7 'final'");
  EXPECT_EQ(back->size, lut.size);
  EXPECT_EQ(back->domain_min, lut.domain_min);
  EXPECT_EQ(back->domain_max, lut.domain_max);
  ASSERT_EQ(back->table.size(), lut.table.size());
  for (std::size_t i = 0; i < lut.table.size(); ++i) {
    EXPECT_NEAR(back->table[i], lut.table[i], 6e-7) << i;
  }
}

}  // namespace
}  // namespace marblewick_cms::lutfile
