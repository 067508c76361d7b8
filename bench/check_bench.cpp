// One whole window check on the common path: a top-level window that matches
// none of 60 enabled locks. Goal: under 2 microseconds per check. The window
// system does nothing, so the figure is the check's own cost (capture,
// lock-free scan, no mutex).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "common/lock_table.h"
#include "common/wide_table.h"
#include "gate/window_guard.h"
#include "tests/fakes/fake_kernel.h"

namespace vk {
namespace {

constexpr const char* kWindowTitle = "Quarterly Report 2024 - Final Draft.docx - Word Processor";
constexpr const char* kWindowClass = "OpusApp";
constexpr const char* kProgram = "C:\\Program Files\\Office\\root\\Office16\\WINWORD.EXE";

// Answers like an ordinary top-level window and otherwise does nothing.
class QuietWindows final : public WindowSystem {
 public:
  std::uint32_t processOf(WindowRef) override { return kProcess; }
  bool isChild(WindowRef) override { return false; }
  bool isVisible(WindowRef) override { return true; }
  bool isMinimized(WindowRef) override { return false; }
  WindowRef owner(WindowRef) override { return kNoWindow; }
  Bitness bitness(WindowRef) override { return Bitness::Same; }
  bool onCallingThread(WindowRef) override { return true; }
  bool carriesChallengeMark(WindowRef) override { return false; }
  void title(WindowRef, char* buffer, int bufferLength) override { copy(kWindowTitle, buffer, bufferLength); }
  void className(WindowRef, char* buffer, int bufferLength) override {
    copy(kWindowClass, buffer, bufferLength);
  }
  void titleWide(WindowRef, char16_t* buffer, int bufferLength) override {
    copyWide(kWindowTitle, buffer, bufferLength);
  }
  void classNameWide(WindowRef, char16_t* buffer, int bufferLength) override {
    copyWide(kWindowClass, buffer, bufferLength);
  }
  std::size_t ownProgramPath(char16_t* buffer, std::size_t capacity) override {
    copyWide(kProgram, buffer, static_cast<int>(capacity));
    return std::strlen(kProgram);
  }
  std::size_t programOf(WindowRef, char16_t*, std::size_t) override { return 0; }
  bool challenge(WindowRef, std::uint32_t, std::uint32_t, std::uint32_t& reply) override {
    ++challenges;
    reply = 0;
    return true;
  }
  void hide(WindowRef) override {}
  void showMinimizedNoActivate(WindowRef) override {}
  bool isActive(WindowRef) override { return false; }
  void minimizeAndDeactivate(WindowRef) override {}
  void restore(WindowRef) override {}
  void setIconicThumbnail(WindowRef, bool) override {}
  void postClose(WindowRef) override {}
  void shutdownComputer() override {}
  std::int32_t now() override { return 1700000000; }
  int showLockPrompt(const PromptParam&, DialogLogic&) override { return 0; }

  static constexpr std::uint32_t kProcess = 1;
  int challenges = 0;

 private:
  static void copy(const char* text, char* buffer, int bufferLength) {
    std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(bufferLength - 1)) n = static_cast<std::size_t>(bufferLength - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
  static void copyWide(const char* text, char16_t* buffer, int bufferLength) {
    std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(bufferLength - 1)) n = static_cast<std::size_t>(bufferLength - 1);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[n] = 0;
  }
};

// 60 enabled locks as the manager leaves them: half exact titles as long as
// the window's (so each comparison runs to the differing tail), half patterns
// with several stars that get far into the title before failing.
void fillTable(const LockTableView& view) {
  for (std::uint32_t i = 0; i < kManagerLockLimit; ++i) {
    const RecordRef r = view.record(i);
    char title[kTitleCapacity];
    if (i < kManagerLockLimit / 2) {
      std::snprintf(title, sizeof title, "Quarterly Report 2024 - Final Draft.docx - Word Process%02u", i);
      r.setWildcard(0);
    } else {
      std::snprintf(title, sizeof title, "*Report*20%02u*Draft*.xlsx*", i);
      r.setWildcard(1);
    }
    std::memcpy(r.title(), title, std::strlen(title) + 1);
    r.className()[0] = '\0';
    r.setEnabled(1);
    r.setAction(DenyAccess);
    r.setMaxTries(3);
    r.setRelockSeconds(600);
    r.setDigest(digestOf("password"));
  }
  view.setRecordCount(kManagerLockLimit);
}

void BM_CheckWindowMatchingNoneOfSixtyLocks(benchmark::State& state) {
  fakes::FakeKernel kernel;
  GateState gate;
  gateProcessAttach(gate, kernel, nullptr, QuietWindows::kProcess);
  fillTable(gate.view);
  QuietWindows windows;
  const WindowRef window = 0x1234;

  if (checkWindow(gate, windows, window) != Verdict::Pass || kernel.totalWaits() != 0) {
    state.SkipWithError("the window is not on the common path");
    gateProcessDetach(gate);
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(checkWindow(gate, windows, window));
  }
  if (windows.challenges != 0 || kernel.totalWaits() != 0) {
    state.SkipWithError("the common path challenged or waited");
  }
  gateProcessDetach(gate);
}
BENCHMARK(BM_CheckWindowMatchingNoneOfSixtyLocks);

// The same table with its wide records in step, of mixed kinds: a third
// exact titles, a third title patterns, a third program locks (patterns and
// full paths) - none of them selects the window or its program.
void fillMixedTable(KernelObjects& kernel, const LockTableView& view, WideTableView& wide) {
  fillTable(view);
  wide.open(kernel);
  for (std::uint32_t i = 0; i < kManagerLockLimit; ++i) {
    const RecordRef r = view.record(i);
    WideRecord w = emptyWideRecord();
    char text[kTitleCapacity];
    std::snprintf(text, sizeof text, "%s", r.title());
    std::u16string title(text, text + std::strlen(text));
    if (i % 3 == 2) {
      w.kind = static_cast<std::uint16_t>(LockKind::Program);
      std::snprintf(text, sizeof text,
                    i % 2 == 0 ? "*\\Office16\\WINWORD%02u.EXE" : "C:\\Program Files\\App%02u\\app.exe", i);
      const std::u16string program(text, text + std::strlen(text));
      setWideProgram(w, program.data(), program.size());
    } else {
      r.setWildcard(i % 3 == 1 ? 1 : 0);
      setWideTitle(w, title.data(), title.size());
    }
    anchorTo(w, r);
    *wide.record(i) = w;
  }
  wide.stamp();
  wide.setRecordCount(kManagerLockLimit);
}

void BM_CheckWindowMatchingNoneOfSixtyMixedLocks(benchmark::State& state) {
  fakes::FakeKernel kernel;
  GateState gate;
  gateProcessAttach(gate, kernel, nullptr, QuietWindows::kProcess);
  WideTableView wide;
  fillMixedTable(kernel, gate.view, wide);
  QuietWindows windows;
  const WindowRef window = 0x1234;

  if (!gate.wideView.agreesWith(gate.view.recordCount()) ||
      checkWindow(gate, windows, window) != Verdict::Pass || kernel.totalWaits() != 0) {
    state.SkipWithError("the window is not on the common path of the wide table");
    gateProcessDetach(gate);
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(checkWindow(gate, windows, window));
  }
  if (windows.challenges != 0 || kernel.totalWaits() != 0) {
    state.SkipWithError("the common path challenged or waited");
  }
  wide.close();
  gateProcessDetach(gate);
}
BENCHMARK(BM_CheckWindowMatchingNoneOfSixtyMixedLocks);

}  // namespace
}  // namespace vk
