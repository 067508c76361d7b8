#include "manager/shell/manager_startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "common/access_lists.h"
#include "manager/shell/tray_window.h"
#include "manager/store/database_file.h"
#include "tests/unit/shell/shell_test_support.h"
#include "tests/unit/store/store_test_support.h"

namespace vk {
namespace {

using shelltest::FakeManagerWorld;
using storetest::Bytes;
using storetest::Image;

const PasswordDigest kZero = {};

Bytes databaseWith(const PasswordDigest& system, std::uint8_t shutDownAtLogOff = 0) {
  return Image()
      .settings(system, "NONE", kZero, "", "", shutDownAtLogOff, 2)
      .lock("", "Notepad", 0, 1, 3, 300, CloseWindow, digestOf("a"))
      .lock("", "Calc*", 1, 1, 3, 60, DenyAccess, digestOf("b"))
      .b;
}

Bytes olderDatabase() {
  Image image;
  image.b.assign(20, 0);
  return image.text("").text("").u16(1).text("").text("Old Window").digest(digestOf("old")).b;
}

// True when `expected` occurs in `events` in this order (other events may lie between).
::testing::AssertionResult inOrder(const std::vector<std::string>& events,
                                   const std::vector<std::string>& expected) {
  std::size_t next = 0;
  for (const std::string& e : events) {
    if (next < expected.size() && e == expected[next]) ++next;
  }
  if (next == expected.size()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "missing or out of order: \"" << expected[next] << "\"; log:";
  for (const std::string& e : events) failure << "\n  " << e;
  return failure;
}

class ManagerStartupTest : public ::testing::Test {
 protected:
  ManagerStartupTest() {
    world.dialogs.firstRunWizard = [](ManagerStore& store) {
      store.settings.systemPasswordDigest = digestOf("system");
    };
  }

  std::string vk2() const { return world.files.dataPathOf("vk2.dat"); }
  std::string vk() const { return world.files.pathOf("vk.dat"); }
  unsigned char* section() { return world.kernel.section(kSectionName); }
  std::uint32_t headerWord(std::size_t offset) { return loadAt<std::uint32_t>(section() + offset); }

  // Everything the program took is given back.
  void expectAllReleased() {
    EXPECT_EQ(0, world.kernel.openHandles());
    EXPECT_EQ(0, world.kernel.openViews());
    EXPECT_FALSE(world.system.instanceMutexOpen);
    EXPECT_FALSE(world.system.iconShown());
    EXPECT_FALSE(world.system.trayWindowExists);
    EXPECT_FALSE(world.system.sessionNotificationsRegistered);
  }

  FakeManagerWorld world;
};

TEST_F(ManagerStartupTest, AFreshInstallationRunsTheFirstRunPathBeforeTheIconAndHooks) {
  std::uint32_t cbtWhileRunning = 0;
  std::uint32_t callWndRetWhileRunning = 0;
  world.system.whileRunning = [&] {
    cbtWhileRunning = headerWord(kOffCbtHook);
    callWndRetWhileRunning = headerWord(kOffCallWndRetHook);
    EXPECT_TRUE(world.frame.exists());
    EXPECT_FALSE(world.frame.isVisible());
    EXPECT_TRUE(world.system.iconShown());
    EXPECT_EQ("Vantakey", world.system.iconTip());
    return 0;
  };
  EXPECT_EQ(0, runManager(world.ports));

  EXPECT_TRUE(inOrder(world.log.events,
                      {"find tray window", "create mutex Vantak", "create mutex Vantakey",
                       "register service process", "init common controls",
                       "map section vantakey", "map section vantakey", "read vk2.dat",
                       "read vk.dat", "first-run wizard", "save vk2.dat", "create tray window",
                       "NIM_ADD", "register session notifications", "watch hook hosts",
                       "start tray timer", "message loop"}));
  EXPECT_EQ(1, world.log.count("first-run wizard"));
  EXPECT_EQ(1, world.hookHost.watchStarts);
  EXPECT_EQ(1, world.hookHost.protectionStops);
  // The hook hosts write the header's hook handles; the manager has none.
  EXPECT_EQ(0u, cbtWhileRunning);
  EXPECT_EQ(0u, callWndRetWhileRunning);
  EXPECT_EQ(1, world.frame.createCalls);
  ASSERT_TRUE(world.files.exists(vk2()));
  EXPECT_TRUE(world.boxes.shown.empty());
  expectAllReleased();
}

struct FirstRunCase {
  const char* name;
  bool database;              // "vk2.dat" present
  bool databaseHasPassword;
  bool olderDatabase;         // "vk.dat" present
  bool wizardSetsPassword;
  int wizards;                // first-run wizards run
  int savesBeforeIcon;
  std::uint32_t locksWhileRunning;
};

void PrintTo(const FirstRunCase& c, std::ostream* os) { *os << c.name; }

const FirstRunCase kFirstRunCases[] = {
    {"NoDatabase", false, false, false, true, 1, 1, 0},
    {"NoDatabaseButAnOlderOne", false, false, true, true, 1, 2, 1},  // the import saves too
    {"DatabaseWithoutSystemPassword", true, false, false, true, 1, 1, 2},
    {"WizardEndsWithoutPassword", false, false, false, false, 2, 2, 0},
    {"DatabaseWithSystemPassword", true, true, false, true, 0, 0, 2},
    // The first start imported "vk.dat" into "vk2.dat" but could not delete
    // it (the Windows directory needs elevation), and its wizard did not
    // finish: the next start does not append the older locks a second time.
    {"InterruptedFirstRunWithTheOlderFileLeft", true, false, true, true, 1, 1, 2},
};

class FirstRunPathTest : public ManagerStartupTest,
                         public ::testing::WithParamInterface<FirstRunCase> {};

TEST_P(FirstRunPathTest, DecidesFromTheDatabase) {
  const FirstRunCase& c = GetParam();
  if (c.database) {
    world.files.files[vk2()] = databaseWith(c.databaseHasPassword ? digestOf("system") : kZero);
  }
  if (c.olderDatabase) world.files.files[vk()] = olderDatabase();
  if (!c.wizardSetsPassword) world.dialogs.firstRunWizard = nullptr;
  std::uint32_t locks = 0;
  world.system.whileRunning = [&] {
    locks = loadAt<std::uint32_t>(section() + kOffRecordCount);
    return 0;
  };
  runManager(world.ports);

  EXPECT_EQ(c.wizards, world.log.count("first-run wizard"));
  const int icon = world.log.indexOf("NIM_ADD");
  int saves = 0;
  for (int i = 0; i < icon; ++i) saves += world.log.events[i] == "save vk2.dat" ? 1 : 0;
  EXPECT_EQ(c.savesBeforeIcon, saves);
  if (c.wizards > 0) {
    EXPECT_TRUE(inOrder(world.log.events,
                        {"first-run wizard", "save vk2.dat", "NIM_ADD", "watch hook hosts"}));
  }
  EXPECT_EQ(c.locksWhileRunning, locks);
}

INSTANTIATE_TEST_SUITE_P(Paths, FirstRunPathTest, ::testing::ValuesIn(kFirstRunCases),
                         [](const ::testing::TestParamInfo<FirstRunCase>& info) {
                           return std::string(info.param.name);
                         });

// A "vk2.dat" that is there but cannot be read still holds the user's
// password and locks: no first-run wizard, no save over it, a message, exit.
TEST_F(ManagerStartupTest, ADataFolderSomeoneCouldTakeIsSaidOnceWithProtectionAlreadyRunning) {
  unsigned char list[kAccessListCapacity];
  const std::size_t listSize = buildDataFolderDacl(list, sizeof list);
  ASSERT_NE(0u, listSize);
  // S-1-5-21-1-2-3-1001, a standard user; S-1-5-32-544, Administrators.
  const std::vector<unsigned char> user = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 0, 0, 0,
                                           2, 0, 0, 0, 3, 0, 0, 0, 0xE9, 3, 0, 0};
  const std::vector<unsigned char> admins = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
  const struct {
    const char* what;
    bool readable;
    std::vector<unsigned char> owner;
    std::string ownerName;
    std::size_t boxes;
  } cases[] = {{"owned by a standard user", true, user, "PC\\eve", 1},
               {"owned by a user the system cannot name", true, user, "", 1},
               {"owned by Administrators", true, admins, "BUILTIN\\Administrators", 0},
               {"rights that cannot be read", false, user, "PC\\eve", 0}};
  for (const auto& c : cases) {
    FakeManagerWorld w;
    w.files.files[w.files.dataPathOf("vk2.dat")] = databaseWith(digestOf("system"));
    if (c.readable) {
      FolderSecurity& folder = w.files.folderSecurity[w.files.dataFolder()];
      folder.owner = c.owner;
      if (!c.ownerName.empty()) w.files.accountNames[c.owner] = c.ownerName;
      folder.hasList = true;
      folder.list.assign(list, list + listSize);
    }
    std::size_t boxesWhenLoopRuns = 99;
    w.system.whileRunning = [&] {
      boxesWhenLoopRuns = w.boxes.shown.size();
      return 0;
    };
    EXPECT_EQ(0, runManager(w.ports)) << c.what;
    ASSERT_EQ(c.boxes, w.boxes.shown.size()) << c.what;
    EXPECT_EQ(c.boxes, boxesWhenLoopRuns) << c.what << ": once, at the start";
    // Naming an account may wait on its domain: only for an owner to be named.
    EXPECT_EQ(c.boxes, static_cast<std::size_t>(w.files.accountNameCalls)) << c.what;
    if (c.boxes == 0) continue;
    EXPECT_EQ("Vantakey", w.boxes.shown[0].caption);
    EXPECT_EQ(kBoxOk | kBoxIconWarning | kBoxToFront, w.boxes.shown[0].style);
    const std::string& text = w.boxes.shown[0].text;
    EXPECT_NE(std::string::npos, text.find("The folder " + w.files.dataFolder() + ", ")) << text;
    const std::string owner = c.ownerName.empty() ? "S-1-5-21-1-2-3-1001" : c.ownerName;
    EXPECT_NE(std::string::npos, text.find("it belongs to " + owner + ",")) << text;
    // The start went on as usual: the icon was up and the hosts watched.
    EXPECT_TRUE(w.log.contains("NIM_ADD")) << c.what;
    EXPECT_EQ(1, w.hookHost.watchStarts) << c.what;
  }
}

TEST_F(ManagerStartupTest, AnUnreadableDatabaseIsReportedAndNeitherReplacedNorSetUpAnew) {
  const struct {
    const char* name;
    bool openFails;
    bool readFailsPartWay;
  } cases[] = {{"held open or denied", true, false}, {"read error part-way", false, true}};
  for (const auto& c : cases) {
    FakeManagerWorld w;
    const Bytes file = databaseWith(digestOf("system"));
    w.files.files[w.files.dataPathOf("vk2.dat")] = file;
    w.files.files[w.files.pathOf("vk.dat")] = olderDatabase();
    w.files.openForReadFails = c.openFails;
    w.files.readFailsPartWay = c.readFailsPartWay;

    EXPECT_EQ(kExitDatabaseUnreadable, runManager(w.ports)) << c.name;
    ASSERT_EQ(1u, w.boxes.shown.size()) << c.name;
    EXPECT_EQ(kLoadFailedText, w.boxes.shown[0].text);
    EXPECT_EQ("Vantakey Error", w.boxes.shown[0].caption);
    EXPECT_EQ(kBoxOk | kBoxIconError | kBoxToFront, w.boxes.shown[0].style);
    EXPECT_FALSE(w.log.contains("first-run wizard")) << c.name;
    EXPECT_EQ(0, w.files.replaceCalls) << c.name;
    EXPECT_EQ(file, w.files.files[w.files.dataPathOf("vk2.dat")]) << c.name;
    EXPECT_TRUE(w.files.exists(w.files.pathOf("vk.dat"))) << c.name << ": no import either";
    EXPECT_EQ(0, w.hookHost.watchStarts) << c.name;
    EXPECT_FALSE(w.log.contains("NIM_ADD")) << c.name;
    EXPECT_EQ(0, w.kernel.openHandles()) << c.name;
    EXPECT_EQ(0, w.kernel.openViews()) << c.name;
    EXPECT_FALSE(w.system.instanceMutexOpen) << c.name;
  }
}

TEST_F(ManagerStartupTest, ASecondCopyHandsOverAndCreatesNothing) {
  const WindowRef tray = 0x10;
  const WindowRef manager = 0x20;
  const struct {
    const char* name;
    bool managerExists;
    bool managerVisible;
    bool shown;  // else posted 1025/102/515
  } cases[] = {{"visible", true, true, true},
               {"hidden", true, false, false},
               {"missing", false, false, false}};
  for (const auto& c : cases) {
    FakeManagerWorld w;
    w.system.runningTray = tray;
    if (c.managerExists) w.system.windows["Vantakey Manager"] = manager;
    if (c.managerVisible) w.system.visible.insert(manager);

    EXPECT_EQ(0, runManager(w.ports)) << c.name;
    // The running copy may not take the foreground by itself on Windows 10/11.
    const int allowed = w.log.indexOf("allow foreground for " + std::to_string(tray));
    EXPECT_GE(allowed, 0) << c.name;
    const int handedOver = c.shown ? w.log.indexOf("show and bring to front")
                                   : w.log.indexOf("post 1025/102/515");
    EXPECT_LT(allowed, handedOver) << c.name;
    if (c.shown) {
      EXPECT_EQ(std::vector<WindowRef>{manager}, w.system.shownWindows) << c.name;
      EXPECT_TRUE(w.system.openRequests.empty()) << c.name;
    } else {
      EXPECT_TRUE(w.system.shownWindows.empty()) << c.name << ": never shown without the password";
      EXPECT_EQ(std::vector<WindowRef>{tray}, w.system.openRequests) << c.name;
    }
    EXPECT_FALSE(w.log.contains("create mutex Vantak")) << c.name;
    EXPECT_FALSE(w.log.contains("map section vantakey")) << c.name;
    EXPECT_EQ(0, w.hookHost.watchStarts) << c.name;
    EXPECT_FALSE(w.log.contains("NIM_ADD")) << c.name;
  }
}

TEST_F(ManagerStartupTest, ACopyStillStartingIsDetectedByItsMutexAndLeftAlone) {
  world.system.instanceMutex = InstanceMutexResult::AlreadyExisted;
  unsigned char* running = world.kernel.createSectionElsewhere(kSectionName, kSectionSize);
  storeAt<std::uint32_t>(running + kOffRecordCount, 5);
  const Bytes before(running, running + kSectionSize);

  EXPECT_EQ(0, runManager(world.ports));
  EXPECT_TRUE(before == Bytes(running, running + kSectionSize)) << "the table was not reset";
  EXPECT_FALSE(world.log.contains("map section vantakey"));
  EXPECT_FALSE(world.log.contains("read vk2.dat"));
  EXPECT_FALSE(world.log.contains("first-run wizard"));
  EXPECT_FALSE(world.log.contains("create tray window"));
  EXPECT_FALSE(world.log.contains("NIM_ADD"));
  EXPECT_EQ(0, world.hookHost.watchStarts);
  EXPECT_TRUE(world.boxes.shown.empty());
  expectAllReleased();
}

// Fails the n-th section mapping (1: the raw view, 2: ManagerTableView).
class FailingSectionKernel : public shelltest::LoggingKernel {
 public:
  FailingSectionKernel(fakes::EventLog& log, int failing) : LoggingKernel(log), failing_(failing) {}
  SectionMapping openSection(const char* name, std::uint32_t size) override {
    if (++opens_ == failing_) return SectionMapping{};
    return LoggingKernel::openSection(name, size);
  }

 private:
  int failing_;
  int opens_ = 0;
};

TEST_F(ManagerStartupTest, ASectionThatCannotBeMappedIsReportedAndNothingIsWrittenThroughIt) {
  for (int failing : {1, 2}) {
    FakeManagerWorld w;
    FailingSectionKernel kernel(w.log, failing);
    ManagerPorts ports = w.ports;
    ManagerPorts failingPorts{ports.system, kernel,        ports.files, ports.messageBoxes,
                              ports.dialogRunner, ports.dialogs, ports.frame,
                              ports.toolbar,      ports.list,    ports.clock, ports.shell,
                              ports.hookHost, ports.codePage};
    w.files.files[w.files.dataPathOf("vk2.dat")] = databaseWith(digestOf("system"));

    EXPECT_EQ(kExitSectionFailed, runManager(failingPorts)) << failing;
    ASSERT_EQ(1u, w.boxes.shown.size()) << failing;
    EXPECT_EQ(kSectionFailedText, w.boxes.shown[0].text);
    EXPECT_EQ("Vantakey Error", w.boxes.shown[0].caption);
    EXPECT_EQ(kBoxOk | kBoxIconError | kBoxToFront, w.boxes.shown[0].style);
    EXPECT_FALSE(w.log.contains("read vk2.dat")) << failing;
    EXPECT_FALSE(w.log.contains("first-run wizard")) << failing;
    EXPECT_FALSE(w.log.contains("NIM_ADD")) << failing;
    EXPECT_EQ(0, w.hookHost.watchStarts) << failing;
    EXPECT_EQ(0, kernel.openHandles()) << failing;
    EXPECT_EQ(0, kernel.openViews()) << failing;
    EXPECT_FALSE(w.system.instanceMutexOpen) << failing;
  }
}

// The hook hosts outlive a manager ended in Task Manager: the next one finds
// the table live, with the locks in force, the 64-bit host's hook handles in
// the header and a lock opened by its password. It must neither empty the
// table nor lose that state while it loads.
class SamplingKernel : public shelltest::LoggingKernel {
 public:
  using LoggingKernel::LoggingKernel;
  bool releaseMutex(KernelHandle mutex) override {
    if (live != nullptr) counts.push_back(loadAt<std::uint32_t>(live + kOffRecordCount));
    return LoggingKernel::releaseMutex(mutex);
  }
  unsigned char* live = nullptr;
  std::vector<std::uint32_t> counts;  // what the next holder of the mutex sees
};

TEST_F(ManagerStartupTest, ALiveTableIsAdoptedNeverEmptiedAndKeepsItsOpenLocksAndHookHandles) {
  FakeManagerWorld w;
  SamplingKernel kernel(w.log);
  ManagerPorts ports = w.ports;
  ManagerPorts sampled{ports.system, kernel,        ports.files, ports.messageBoxes,
                       ports.dialogRunner, ports.dialogs, ports.frame,
                       ports.toolbar,      ports.list,    ports.clock, ports.shell,
                       ports.hookHost,     ports.codePage};
  w.files.files[w.files.dataPathOf("vk2.dat")] = databaseWith(digestOf("system"));
  // The table as the killed manager left it: the same two locks, the first
  // one opened a moment ago, and the host's hooks in the header.
  unsigned char* live = kernel.createSectionElsewhere(kSectionName, kSectionSize);
  LockTableView fromFile;
  std::vector<unsigned char> memory(kSectionSize);
  fromFile.openOver(memory.data());
  ManagerSettings ignored;
  decodeDatabase(w.files.files[w.files.dataPathOf("vk2.dat")].data(),
                 w.files.files[w.files.dataPathOf("vk2.dat")].size(), ignored, fromFile);
  std::memcpy(live, memory.data(), kSectionSize);
  storeAt<std::uint32_t>(live + kOffCbtHook, 0x4711);
  storeAt<std::uint32_t>(live + kOffCallWndRetHook, 0x4712);
  LockTableView liveView;
  liveView.openOver(live);
  liveView.record(0).setUnlockedAt(1700000000);
  liveView.record(1).setFailedTries(2);
  kernel.live = live;

  std::uint32_t countWhileRunning = 0;
  std::int32_t unlockedWhileRunning = 0;
  std::uint16_t triesWhileRunning = 0;
  w.system.whileRunning = [&] {
    countWhileRunning = liveView.recordCount();
    unlockedWhileRunning = liveView.record(0).unlockedAt();
    triesWhileRunning = liveView.record(1).failedTries();
    kernel.live = nullptr;  // the clean stop below empties it on purpose
    return 0;
  };
  runManager(sampled);

  EXPECT_EQ(2u, countWhileRunning);
  EXPECT_EQ(1700000000, unlockedWhileRunning) << "the opened window stays open";
  EXPECT_EQ(2, triesWhileRunning) << "wrong passwords still count";
  EXPECT_EQ(0x4711u, loadAt<std::uint32_t>(live + kOffCbtHook));
  EXPECT_EQ(0x4712u, loadAt<std::uint32_t>(live + kOffCallWndRetHook));
  ASSERT_FALSE(kernel.counts.empty());
  for (std::uint32_t seen : kernel.counts) EXPECT_EQ(2u, seen) << "a host never sees fewer locks";
  EXPECT_EQ(300, loadAt<std::int32_t>(live + kOffReserved8));
  // Exit is the clean stop: once the hosts have ended the table is emptied,
  // so a library copy still called by a host that could not be stopped lets
  // windows through, and the locks are on disk.
  EXPECT_EQ(0u, liveView.recordCount());
  EXPECT_LT(w.log.indexOf("wait for hook hosts to end"), w.log.indexOf("close mutex Vantak"));
}

TEST_F(ManagerStartupTest, ShutdownSavesBeforeReleasingAndLetsGoOfTheInstanceMutexLast) {
  world.files.files[vk2()] = databaseWith(digestOf("system"));
  world.system.whileRunning = [&] {
    // An edit in the manager window is on disk at once, not only at exit.
    world.list.select({1});
    world.dialogs.editLockDialog = [](LockRecord& working) {
      std::strcpy(working.title, "Edited");
      return true;
    };
    world.frame.events->onCommand(kCmdEditLock);
    const Bytes saved = world.files.files[vk2()];
    EXPECT_NE(std::string::npos, std::string(saved.begin(), saved.end()).find("Edited"));
    return 7;
  };
  EXPECT_EQ(7, runManager(world.ports)) << "the quit message's code";

  const int loopEnd = world.log.indexOf("message loop ended");
  ASSERT_GE(loopEnd, 0);
  const std::vector<std::string> tail(world.log.events.begin() + loopEnd + 1,
                                      world.log.events.end());
  // The instance mutex goes last: a copy started meanwhile must not load the
  // file before this save is on disk.
  const std::vector<std::string> expected = {
      "stop protection",
      "read vk2.dat",  // another session's save is taken over, not written over
      "save vk2.dat",
      "NIM_DELETE",
      "unregister session notifications",
      "destroy tray window",
      "post quit",  // the tray window's WM_DESTROY
      "wait for hook hosts to end",
      "close mutex Vantak",
      "unmap section",  // the wide table, then the table's view
      "unmap section",
      "unmap section",
      "close mutex Vantakey"};
  EXPECT_EQ(expected, tail);

  const Bytes saved = world.files.files[vk2()];
  const std::string text(saved.begin(), saved.end());
  EXPECT_NE(std::string::npos, text.find("Edited"));
  EXPECT_EQ(std::string::npos, text.find("Calc*"));
  expectAllReleased();
}

// Windows may end the process as soon as WM_ENDSESSION is answered: with
// "shut down at log-off" set, hooks, save and icon are done inside it, and
// nothing is done twice after the loop.
TEST_F(ManagerStartupTest, ALogOffSavesBeforeTheLogOffMessageIsAnswered) {
  world.files.files[vk2()] = databaseWith(digestOf("system"), /*shutDownAtLogOff=*/1);
  std::vector<std::string> whenAnswered;
  world.system.whileRunning = [&] {
    world.log.events.clear();
    world.files.files.erase(vk2());
    std::intptr_t result = 0;
    world.system.trayEvents->onMessage(kMessageEndSession, 1, 0, result);
    whenAnswered = world.log.events;
    EXPECT_TRUE(world.files.exists(vk2()));
    return 0;
  };
  runManager(world.ports);

  const std::vector<std::string> expected = {"stop protection", "read vk2.dat", "save vk2.dat",
                                             "NIM_DELETE", "post quit"};
  EXPECT_EQ(expected, whenAnswered);
  EXPECT_EQ(1, world.log.count("save vk2.dat"));
  EXPECT_EQ(1, world.log.count(expected[0]));
  EXPECT_EQ(1, world.log.count("NIM_DELETE"));
  expectAllReleased();
}

TEST_F(ManagerStartupTest, AFailingExitSaveIsReportedAndShutdownGoesOn) {
  world.files.files[vk2()] = databaseWith(digestOf("system"));
  world.system.whileRunning = [&] {
    world.files.createFails = true;
    return 0;
  };
  runManager(world.ports);
  ASSERT_EQ(1u, world.boxes.shown.size());
  EXPECT_EQ(kSaveFailedText, world.boxes.shown[0].text);
  expectAllReleased();
}

}  // namespace
}  // namespace vk
