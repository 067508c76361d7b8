// A hook host's command line: what its starter writes is read back, and a
// host started any other way refuses to run. And the pauses between tries to
// start a host that does not come up.
#include "hookhost/host_command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vk {
namespace {

TEST(HookHostCommandLineTest, WhatTheStarterWritesIsReadBack) {
  for (const std::uint32_t value : {0x1c8u, 1u, 0xFFFFFFFFu}) {
    HookHostArguments read;
    ASSERT_TRUE(parseHookHostArguments(formatHookHostArguments(HookHostArguments{value}).c_str(), read));
    EXPECT_EQ(value, read.readyEvent);
    EXPECT_FALSE(read.guarded());
  }
  HookHostArguments guarded;
  ASSERT_TRUE(parseHookHostArguments(
      formatHookHostArguments(HookHostArguments{0x1c8u, 0x1ccu, 0xFFFFFFFFu}).c_str(), guarded));
  EXPECT_EQ(0x1c8u, guarded.readyEvent);
  EXPECT_EQ(0x1ccu, guarded.pingEvent);
  EXPECT_EQ(0xFFFFFFFFu, guarded.pongEvent);
  EXPECT_TRUE(guarded.guarded());
}

struct ParseCase {
  const char* text;
  bool ok;
};

class HookHostParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HookHostParseTest, OnlyOneNonZeroHandleValueIsAccepted) {
  const ParseCase& c = GetParam();
  HookHostArguments read{7};
  EXPECT_EQ(c.ok, parseHookHostArguments(c.text, read)) << '"' << c.text << '"';
  if (!c.ok) {
    EXPECT_EQ(7u, read.readyEvent) << "untouched on failure";
  }
}

const ParseCase kParseCases[] = {
    {"456", true},
    {"  456\t ", true},
    {"", false},
    {"   ", false},
    {"452 456", false},  // the older two-handle form of a manager that is gone
    {"452 456 460", true},  // the guard service's form
    {" 452\t456  460 ", true},
    {"452 0 460", false},
    {"452 456 460 464", false},
    {"452 456x 460", false},
    {"0", false},
    {"-456", false},
    {"4x", false},
    {"4294967296", false},  // beyond 32 bits
};

INSTANTIATE_TEST_SUITE_P(Lines, HookHostParseTest, ::testing::ValuesIn(kParseCases));

TEST(HookHostCommandLineTest, NoCommandLineAtAll) {
  HookHostArguments read;
  EXPECT_FALSE(parseHookHostArguments(nullptr, read));
}

TEST(RestartPacerTest, PausesGrowFromAQuarterSecondToHalfAMinuteAndStartAgainAfterASuccess) {
  RestartPacer pacer;
  std::vector<std::uint32_t> pauses;
  for (int i = 0; i < 10; ++i) pauses.push_back(pacer.afterFailure());
  EXPECT_EQ((std::vector<std::uint32_t>{250, 500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}), pauses);
  for (int i = 0; i < 1000; ++i) pacer.afterFailure();
  EXPECT_EQ(30000u, pacer.afterFailure()) << "no overflow after many failures";
  pacer.afterSuccess();
  EXPECT_EQ(250u, pacer.afterFailure());
}

}  // namespace
}  // namespace vk
