// The hook hosts over a manager's life: watched from start-up on, reported on
// by the watching thread (the tip follows, the user is told once per
// bitness), stopped cleanly only by the manager's own orderly end, and a
// clean stop set by another Vantakey process ends the manager too.
#include "manager/shell/hook_host_keeper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "manager/shell/manager_startup.h"
#include "manager/shell/tray_window.h"
#include "tests/fakes/fake_hook_host.h"
#include "tests/unit/shell/shell_test_support.h"
#include "tests/unit/store/store_test_support.h"

namespace vk {
namespace {

using shelltest::FakeManagerWorld;
using storetest::Image;

constexpr std::intptr_t kRunning = static_cast<std::intptr_t>(HookHostStatus::Running);
constexpr std::intptr_t kMissing = static_cast<std::intptr_t>(HookHostStatus::Missing);
constexpr std::intptr_t kFailed = static_cast<std::intptr_t>(HookHostStatus::Failed);

// ---- the keeper alone ------------------------------------------------------------

struct Report {
  std::uintptr_t bits;
  std::intptr_t status;
};

struct TipCase {
  const char* name;
  std::vector<Report> reports;
  const char* tip;
  std::vector<const char*> notices;  // in order, each once
};

class KeeperTipTest : public ::testing::TestWithParam<TipCase> {};

TEST_P(KeeperTipTest, TheTipSaysTheGraverProblemAndEachBitnessIsToldOnce) {
  const TipCase& c = GetParam();
  fakes::EventLog log;
  fakes::FakeHookHost host{log};
  HookHostKeeper keeper{host};
  std::vector<std::string> notices;
  for (const Report& r : c.reports) {
    keeper.onReport(r.bits, r.status);
    if (const char* notice = keeper.takeNotice()) notices.push_back(notice);
  }
  EXPECT_STREQ(c.tip, keeper.tip(kTrayTip));
  ASSERT_EQ(c.notices.size(), notices.size());
  for (std::size_t i = 0; i < notices.size(); ++i) EXPECT_EQ(c.notices[i], notices[i]);
}

const TipCase kTipCases[] = {
    {"NoReportYet", {}, kTrayTip, {}},
    {"BothRunning", {{32, kRunning}, {64, kRunning}}, kTrayTip, {}},
    {"Only32BitMissing", {{32, kMissing}, {64, kRunning}}, kHookHostMissingTip, {kHookHostMissingText}},
    {"Only32BitFailed", {{32, kFailed}, {64, kRunning}}, kHookHostMissingTip, {kHookHostMissingText}},
    {"LibraryMissing", {{32, kRunning}, {64, kMissing}}, kGateLibraryMissingTip, {kGateLibraryMissingText}},
    {"HooksFailed", {{64, kFailed}}, kHooksFailedTip, {kHooksFailedText}},
    {"BothDownTheGraverWinsTheTip",
     {{32, kMissing}, {64, kMissing}},
     kGateLibraryMissingTip,
     {kHookHostMissingText, kGateLibraryMissingText}},
    {"BackAfterMissingToldOnceOnly",
     {{32, kMissing}, {32, kRunning}, {32, kFailed}, {32, kRunning}},
     kTrayTip,
     {kHookHostMissingText}},
    {"UnknownBitnessOrStatusIgnored", {{16, kMissing}, {64, 7}, {64, -1}}, kTrayTip, {}},
};

INSTANTIATE_TEST_SUITE_P(Reports, KeeperTipTest, ::testing::ValuesIn(kTipCases),
                         [](const ::testing::TestParamInfo<TipCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(HookHostKeeperTest, NothingIsReportedAfterTheCleanStop) {
  fakes::EventLog log;
  fakes::FakeHookHost host{log};
  HookHostKeeper keeper{host};
  keeper.start(0x1234);
  EXPECT_EQ(0x1234u, host.watchedFor);
  keeper.stop();
  keeper.stop();
  EXPECT_EQ(1, host.protectionStops) << "once";
  EXPECT_FALSE(keeper.onReport(64, kMissing));
  EXPECT_EQ(nullptr, keeper.takeNotice());
}

// ---- the manager with its hosts ---------------------------------------------------

class ManagerHookHostTest : public ::testing::Test {
 protected:
  ManagerHookHostTest() {
    const PasswordDigest zero = {};
    world.files.files[world.files.dataPathOf("vk2.dat")] =
        Image().settings(digestOf("system"), "NONE", zero, "", "", 0, 2).b;
  }

  std::intptr_t send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                     bool* handled = nullptr) {
    std::intptr_t result = -1;
    const bool h = world.system.trayEvents->onMessage(message, wParam, lParam, result);
    if (handled != nullptr) *handled = h;
    return result;
  }

  FakeManagerWorld world;
};

TEST_F(ManagerHookHostTest, ReportsReachTheTipAndAMissingHostIsToldOnceInABox) {
  std::string tipWhileMissing;
  std::string tipWhenBack;
  std::size_t boxesAfterSecondReport = 0;
  world.system.whileRunning = [&] {
    send(kHookHostReportMessage, 32, kMissing);
    tipWhileMissing = world.system.iconTip();
    send(kHookHostReportMessage, 32, kFailed);
    boxesAfterSecondReport = world.boxes.shown.size();
    send(kHookHostReportMessage, 32, kRunning);  // the files are back
    tipWhenBack = world.system.iconTip();
    return 0;
  };
  runManager(world.ports);

  EXPECT_EQ(1, world.hookHost.watchStarts);
  EXPECT_EQ(fakes::FakeShellPlatform::kFakeTrayWindow, world.hookHost.watchedFor) << "reports go to the tray window";
  ASSERT_EQ(1u, world.boxes.shown.size());
  EXPECT_EQ(kHookHostMissingText, world.boxes.shown[0].text);
  EXPECT_EQ(kNotProtectingCaption, world.boxes.shown[0].caption);
  EXPECT_EQ(1u, boxesAfterSecondReport) << "told once";
  EXPECT_EQ(kHookHostMissingTip, tipWhileMissing);
  EXPECT_EQ(kTrayTip, tipWhenBack);
}

TEST_F(ManagerHookHostTest, ACloseRequestToTheTrayWindowIsRefusedAndProtectionStays) {
  bool handled = false;
  std::intptr_t result = -1;
  int quitsAfterClose = -1;
  int stopsAfterClose = -1;
  world.system.whileRunning = [&] {
    result = send(kMessageClose, 0, 0, &handled);
    quitsAfterClose = world.system.quitsPosted;
    stopsAfterClose = world.hookHost.protectionStops;
    return 0;
  };
  runManager(world.ports);
  EXPECT_TRUE(handled) << "not passed on to DefWindowProcA, which would destroy the window";
  EXPECT_EQ(0, result);
  EXPECT_EQ(0, quitsAfterClose);
  EXPECT_EQ(0, stopsAfterClose);
}

TEST_F(ManagerHookHostTest, AStopSetByAnotherProcessEndsTheManagerCleanlyAndAPostedFakeDoesNot) {
  int quitsAfterFake = -1;
  int quitsAfterStop = -1;
  world.system.whileRunning = [&] {
    send(kProtectionStoppedMessage);  // posted by anyone, the event not set
    quitsAfterFake = world.system.quitsPosted;
    world.hookHost.stopSet = true;    // the installer's stop
    send(kProtectionStoppedMessage);
    quitsAfterStop = world.system.quitsPosted;
    return 0;
  };
  runManager(world.ports);
  EXPECT_EQ(0, quitsAfterFake);
  EXPECT_EQ(1, quitsAfterStop);
  EXPECT_EQ(1, world.hookHost.protectionStops);
  EXPECT_GE(world.files.replaceCalls, 1) << "the orderly shutdown saves";
}

TEST_F(ManagerHookHostTest, WatchingStartsAfterTheIconAndTheCleanStopIsFirstAtShutdown) {
  runManager(world.ports);
  const int watch = world.log.indexOf("watch hook hosts");
  const int stop = world.log.indexOf("stop protection");
  ASSERT_GE(watch, 0);
  ASSERT_GE(stop, 0);
  EXPECT_LT(world.log.indexOf("NIM_ADD"), watch);
  EXPECT_LT(watch, world.log.indexOf("message loop"));
  EXPECT_EQ(world.log.indexOf("message loop ended") + 1, stop) << "first thing";
  EXPECT_LT(stop, world.log.indexOf("close mutex Vantak"));
}

}  // namespace
}  // namespace vk
