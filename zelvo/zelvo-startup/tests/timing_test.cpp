#include "zelvo/zelvo-startup/src/timing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zelvo_startup::timing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Sets ZELVO_TIMING (or unsets it for nullopt) for one test.
class TimingVariable {
 public:
  explicit TimingVariable(std::optional<const char*> value) {
    if (value) {
      setenv("ZELVO_TIMING", *value, 1);
    } else {
      unsetenv("ZELVO_TIMING");
    }
  }
  ~TimingVariable() { unsetenv("ZELVO_TIMING"); }
};

TEST(StartupTiming, LineFormats) {
  EXPECT_EQ(start_line("fonts", 1'718'000'000'000'000),
            "ZELVO_PHASE event=start label=\"fonts\" wall_us=1718000000000000\n");
  EXPECT_EQ(start_line("say \"hi\"\\\n", 0),
            "ZELVO_PHASE event=start label=\"say \\\"hi\\\"\\\\\\n\" wall_us=0\n");

  struct Case {
    std::chrono::nanoseconds elapsed;
    const char* shown;
  };
  const Case cases[] = {
      {12'345'678ns, "12.345"}, {0ns, "0.000"},        {999ns, "0.000"},
      {1'000ns, "0.001"},       {-5ms, "0.000"},       {1s, "1000.000"},
      {90'061'007'000ns, "90061.007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(end_line("ui", 42, c.elapsed),
              std::string("ZELVO_PHASE event=end label=\"ui\" wall_us=42 elapsed_ms=") + c.shown +
                  "\n");
  }
}

TEST(StartupTiming, PhaseReadsTheVariableEachTime) {
  struct Case {
    std::optional<const char*> value;
    bool timed;
  };
  const Case cases[] = {
      {std::nullopt, false}, {"0", false}, {"00", true}, {"1", true}, {"", true},
  };
  for (const Case& c : cases) {
    TimingVariable variable(c.value);
    ::testing::internal::CaptureStderr();
    {
      Phase phase("open \"doc\"");
      EXPECT_EQ(phase.timed(), c.timed);
      EXPECT_EQ(phase.label(), "open \"doc\"");
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const char* shown = c.value ? *c.value : "(unset)";
    if (!c.timed) {
      EXPECT_EQ(err, "") << shown;
      continue;
    }
    EXPECT_THAT(err, MatchesRegex("ZELVO_PHASE event=start label=\"open \\\\\"doc\\\\\"\" "
                                  "wall_us=[1-9][0-9]*\n"
                                  "ZELVO_PHASE event=end label=\"open \\\\\"doc\\\\\"\" "
                                  "wall_us=[1-9][0-9]* elapsed_ms=[0-9]+\\.[0-9]{3}\n"))
        << shown;
  }
}

TEST(StartupTiming, MovedPhaseEndsOnce) {
  TimingVariable variable("1");
  ::testing::internal::CaptureStderr();
  {
    Phase first("fonts");
    Phase second = std::move(first);
    EXPECT_FALSE(first.timed());
    EXPECT_TRUE(second.timed());
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("event=end"), err.rfind("event=end"));
  EXPECT_NE(err.find("event=end"), std::string::npos);
}

// span reads the variable once per process, so each case runs in a fresh
// process (the threadsafe death-test style re-executes the test binary).
class StartupSpan : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupSpan, OnWhenSetToAnythingButZero) {
  EXPECT_EXIT(
      {
        setenv("ZELVO_TIMING", "1", 1);
        bool timed = false;
        {
          auto phase = span("startup_fonts");
          timed = phase && phase->timed();
        }  // std::exit runs no destructors: end the phase first
        std::exit(timed ? 3 : 4);
      },
      ::testing::ExitedWithCode(3),
      HasSubstr("ZELVO_PHASE event=end label=\"startup_fonts\""));
  EXPECT_EXIT(
      {
        setenv("ZELVO_TIMING", "", 1);
        std::exit(span("x") ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), HasSubstr("event=start label=\"x\""));
}

TEST_F(StartupSpan, OffGivesNoPhaseAndNoLine) {
  for (const char* value : {"0", static_cast<const char*>(nullptr)}) {
    EXPECT_EXIT(
        {
          if (value != nullptr) {
            setenv("ZELVO_TIMING", value, 1);
          } else {
            unsetenv("ZELVO_TIMING");
          }
          std::exit(span("x") ? 3 : 4);
        },
        ::testing::ExitedWithCode(4), Not(HasSubstr("ZELVO_PHASE")));
  }
}

TEST_F(StartupSpan, TheFirstReadingHoldsForTheProcess) {
  EXPECT_EXIT(
      {
        unsetenv("ZELVO_TIMING");
        const bool before = span("a").has_value();
        setenv("ZELVO_TIMING", "1", 1);
        const bool after = span("b").has_value();
        // Phase itself reads the variable every time.
        const bool phase = Phase("c").timed();
        std::exit(!before && !after && phase ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), Not(HasSubstr("label=\"b\"")));
}

}  // namespace
}  // namespace zelvo_startup::timing
