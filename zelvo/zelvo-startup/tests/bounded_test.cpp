#include "zelvo/zelvo-startup/src/bounded.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvo_startup {
namespace {

TEST(StartupBounded, CutsBeforeASplitCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string a255(255, 'a');
  const std::string a254(254, 'a');
  const std::string a253(253, 'a');
  const Case cases[] = {
      // Bytes 256 and 257 form "é": 255 bytes are kept.
      {"two-byte", a255 + "\xC3\xA9" + std::string(43, 'b'), a255},
      {"three-byte", a254 + "\xE2\x82\xAC" + "tail", a254},
      {"four-byte", a253 + "\xF0\x9F\x98\x80" + "tail", a253},
      // A character ending exactly at byte 256 stays.
      {"whole at the end", a254 + "\xC3\xA9" + "tail", a254 + "\xC3\xA9"},
      {"plain ASCII", std::string(300, 'x'), std::string(256, 'x')},
      {"exactly 256", std::string(256, 'y'), std::string(256, 'y')},
      {"short", "Loading fonts", "Loading fonts"},
      {"empty", "", ""},
      // Malformed: a run of continuation bytes is cut at 256 all the same.
      {"malformed", std::string(300, '\x80'), std::string(256, '\x80')},
  };
  for (const Case& c : cases) {
    const std::string out = bounded(c.text);
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_LE(out.size(), kMaxTextBytes) << c.name;
  }
}

TEST(StartupBounded, LineBreaksBecomeSpaces) {
  EXPECT_EQ(bounded("a\r\nb"), "a  b");
  EXPECT_EQ(bounded("\nline\r"), " line ");
  // The cut comes first, so a break past byte 256 is simply gone.
  EXPECT_EQ(bounded(std::string(256, 'z') + "\n"), std::string(256, 'z'));
}

}  // namespace
}  // namespace zelvo_startup
