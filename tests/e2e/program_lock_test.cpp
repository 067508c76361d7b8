// Program locks and titles in any language, under the real vkmanager.exe and
// vkgate.dll: the locks come from a "vk2.dat" with its extension block (as
// the manager writes it), so what is proven here is the file, the manager's
// wide table and the library's check in other processes.
//   - a lock on Wine's notepad program holds every notepad window, also once
//     its title has changed, and leaves other programs' windows alone;
//   - the same lock holds the 32-bit notepad (guarded by vkgate32.dll);
//   - a lock typed as "日本語" holds that window and not "中文字" (both read
//     "???" in the ANSI code page), and an emoji title is told apart too.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/password_digest.h"
#include "harness.h"
#include "product.h"

namespace vk {
namespace {

using e2e::FileLock;
using e2e::kActivateRequest;
using e2e::kAppearMs;
using e2e::kDialogClass;
using e2e::kSettleMs;
using e2e::Process;

constexpr const char* kPassword = "open sesame";
constexpr const char* kNotepadClass = "Notepad";
constexpr const char* kNotepadTitle = "Untitled - Notepad";
constexpr const char* kWideClass = "VkWideTitleWindow";
constexpr DWORD kQuietMs = 1500;

// "日本語", "中文字" and "Party 🎉" as UTF-16 code units for wide_title_window.exe.
constexpr const char* kJapaneseUnits = "65e5,672c,8a9e";
constexpr const char* kChineseUnits = "4e2d,6587,5b57";
constexpr const char* kPartyUnits = "50,61,72,74,79,20,d83c,df89";

// One lock as the manager keeps it: the entry older readers see, and what the
// extension block adds.
struct ProgramFileLock {
  FileLock entry;
  std::uint16_t kind;  // 0 window, 1 program
  std::u16string title, className, program;
};

void putU16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void putWide(std::vector<unsigned char>& out, const std::u16string& s) {
  putU16(out, static_cast<unsigned>(s.size()));
  for (char16_t c : s) putU16(out, c);
}

// The file's image, written here independently of the manager's writer.
std::vector<unsigned char> imageWithBlock(const std::vector<ProgramFileLock>& locks) {
  std::vector<FileLock> entries;
  for (const ProgramFileLock& l : locks) entries.push_back(l.entry);
  std::vector<unsigned char> image = e2e::databaseImage(e2e::kSystemPassword, entries);
  std::vector<unsigned char> body;
  putU16(body, static_cast<unsigned>(locks.size()));
  for (const ProgramFileLock& l : locks) {
    std::vector<unsigned char> entry;
    putU16(entry, l.kind);
    putWide(entry, l.title);
    putWide(entry, l.className);
    putWide(entry, l.program);
    putU16(body, static_cast<unsigned>(entry.size()));
    body.insert(body.end(), entry.begin(), entry.end());
  }
  std::uint32_t h = 0x811C9DC5u;
  for (unsigned char c : body) h = (h ^ c) * 0x01000193u;
  putU32(image, 0x42584B56u);  // "VKXB"
  putU16(image, 1);
  putU32(image, static_cast<std::uint32_t>(body.size()));
  putU32(image, h);
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

FileLock entryFor(const std::string& ansiTitle) {
  FileLock l;
  l.title = ansiTitle;
  l.digest = digestOf(kPassword);
  l.action = DenyAccess;
  l.maxTries = 3;
  l.relockSeconds = 600;
  return l;
}

ProgramFileLock notepadProgramLock() {
  // Older readers see a lock on a title no window has: the pattern itself.
  return {entryFor("*\\notepad.exe"), 1, u"", u"", u"*\\NOTEPAD.EXE"};
}

ProgramFileLock wideTitleLock(const char* ansiTitle, const std::u16string& title, bool wildcard = false) {
  ProgramFileLock l{entryFor(ansiTitle), 0, title, u"", u""};
  l.entry.wildcard = wildcard;
  return l;
}

bool shownNormally(HWND w) { return ::IsWindowVisible(w) && !::IsIconic(w); }

class ProgramLockTest : public e2e::ManagerSession {
 protected:
  std::vector<Process*> helperProcesses() override {
    std::vector<Process*> all;
    for (auto& p : processes_) all.push_back(p.get());
    return all;
  }

  void writeLocks(const std::vector<ProgramFileLock>& locks) {
    ASSERT_TRUE(e2e::makeFoldersFor(databasePath_));
    ASSERT_TRUE(e2e::writeWholeFile(databasePath_, imageWithBlock(locks)));
  }

  Process& start(Process p) {
    processes_.push_back(std::make_unique<Process>(std::move(p)));
    EXPECT_TRUE(processes_.back()->started());
    return *processes_.back();
  }
  Process& startNotepad(bool thirtyTwoBit = false) {
    char dir[MAX_PATH];
    const UINT n = thirtyTwoBit ? ::GetSystemWow64DirectoryA(dir, MAX_PATH) : ::GetSystemDirectoryA(dir, MAX_PATH);
    EXPECT_GT(n, 0u);
    return start(e2e::spawn(std::string(dir, n) + "\\notepad.exe", {}));
  }
  Process& startWide(const char* units) { return start(e2e::spawnApp("wide_title_window", {"--utf16", units})); }

  static HWND dialogOf(const Process& app) { return e2e::findWindow(app.id(), kDialogClass, nullptr); }

  // The prompt in the window's own process, with the window hidden behind it.
  static HWND promptedIn(const Process& app, HWND w, const char* caption) {
    HWND prompt = e2e::waitForPrompt(app.id(), caption);
    EXPECT_NE(prompt, nullptr) << "no prompt: " << e2e::describeWindowsOf(app.id());
    if (prompt == nullptr) return nullptr;
    EXPECT_TRUE(e2e::waitUntil([&] { return !::IsWindowVisible(w); }, kSettleMs)) << "not hidden behind its prompt";
    return prompt;
  }

  static void expectOpensUntouched(const Process& app, HWND w) {
    EXPECT_TRUE(e2e::waitUntil([&] { return shownNormally(w); }, kAppearMs)) << e2e::describeWindowsOf(app.id());
    EXPECT_FALSE(e2e::waitUntil([&] { return dialogOf(app) != nullptr; }, kQuietMs))
        << "a prompt came up: " << e2e::describeWindowsOf(app.id());
  }

  static void cancel(HWND prompt, HWND w) {
    e2e::pressButton(prompt, IDCANCEL);
    ASSERT_TRUE(e2e::gone(prompt));
    EXPECT_TRUE(e2e::waitUntil([&] { return ::IsIconic(w) != FALSE; }, kSettleMs)) << "not minimized after Cancel";
  }

  std::vector<std::unique_ptr<Process>> processes_;
};

TEST_F(ProgramLockTest, ANotepadProgramLockHoldsEveryNotepadWindowAlsoRetitledAndLeavesOthersAlone) {
  writeLocks({notepadProgramLock()});
  startManager();

  Process& first = startNotepad();
  HWND a = e2e::waitForWindow(first.id(), kNotepadClass, nullptr, kAppearMs);
  ASSERT_NE(a, nullptr);
  HWND prompt = promptedIn(first, a, kNotepadTitle);
  ASSERT_NE(prompt, nullptr);
  e2e::screenshot(prompt, "program_lock_notepad_prompt");
  ASSERT_NO_FATAL_FAILURE(cancel(prompt, a));

  // The program retitles its window: a title lock would let it go now; the
  // program lock holds it whatever it is called.
  // Sent with a time-out: the title change itself brings the prompt up in
  // notepad, and a plain send would wait for it.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutA(a, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Shopping list.txt - Notepad"), SMTO_NORMAL,
                        kSettleMs, &ignored);
  ::PostMessageA(a, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::windowTitle(a) == "Shopping list.txt - Notepad"; }, kSettleMs));
  // The first prompt is gone: any prompt now is for the retitled window.
  prompt = e2e::waitForPrompt(first.id(), nullptr);
  ASSERT_NE(prompt, nullptr) << "the retitled window was let through: " << e2e::describeWindowsOf(first.id());
  EXPECT_FALSE(::IsWindowVisible(a)) << "not hidden behind its prompt";
  ASSERT_NO_FATAL_FAILURE(cancel(prompt, a));

  // A second notepad is held as well.
  Process& second = startNotepad();
  HWND b = e2e::waitForWindow(second.id(), kNotepadClass, nullptr, kAppearMs);
  ASSERT_NE(b, nullptr);
  prompt = promptedIn(second, b, kNotepadTitle);
  ASSERT_NE(prompt, nullptr);
  e2e::enterPassword(prompt, kPassword);
  ASSERT_TRUE(e2e::gone(prompt));
  EXPECT_TRUE(e2e::waitUntil([&] { return shownNormally(b); }, kSettleMs)) << e2e::describeWindowsOf(second.id());

  // Another program's window with notepad's very title and class is no notepad.
  Process& other = start(e2e::spawnApp("wide_title_window", {"--utf16", "55,6e,74,69,74,6c,65,64"}));
  HWND o = e2e::waitForWindow(other.id(), kWideClass, nullptr, kAppearMs);
  ASSERT_NE(o, nullptr);
  ::SetWindowTextA(o, kNotepadTitle);
  ::PostMessageA(o, kActivateRequest, 0, 0);
  expectOpensUntouched(other, o);
}

TEST_F(ProgramLockTest, TitlesOutsideTheCodePageAreToldApart) {
  ASSERT_EQ(::GetACP(), 1252u) << "the test needs a Western code page to have characters it lacks";
  writeLocks({wideTitleLock("???", u"日本語"), wideTitleLock("Party ?*", u"Party ?", true)});
  startManager();

  Process& chinese = startWide(kChineseUnits);
  HWND c = e2e::waitForWindow(chinese.id(), kWideClass, nullptr, kAppearMs);
  ASSERT_NE(c, nullptr);
  char ansi[16] = {};
  ::GetWindowTextA(c, ansi, sizeof ansi);
  ASSERT_EQ(std::string(ansi), "???") << "both titles should read the same in the code page";
  ::PostMessageA(c, kActivateRequest, 0, 0);
  expectOpensUntouched(chinese, c);

  Process& japanese = startWide(kJapaneseUnits);
  HWND j = e2e::waitForWindow(japanese.id(), kWideClass, nullptr, kAppearMs);
  ASSERT_NE(j, nullptr);
  ::PostMessageA(j, kActivateRequest, 0, 0);
  HWND prompt = promptedIn(japanese, j, "???");
  ASSERT_NE(prompt, nullptr);
  ASSERT_NO_FATAL_FAILURE(cancel(prompt, j));

  // "Party ?" holds one emoji after the space, and only one.
  Process& party = startWide(kPartyUnits);
  HWND p = e2e::waitForWindow(party.id(), kWideClass, nullptr, kAppearMs);
  ASSERT_NE(p, nullptr);
  ::PostMessageA(p, kActivateRequest, 0, 0);
  prompt = promptedIn(party, p, nullptr);
  ASSERT_NE(prompt, nullptr);
  ASSERT_NO_FATAL_FAILURE(cancel(prompt, p));

  Process& parties = start(e2e::spawnApp("wide_title_window", {"--utf16", std::string(kPartyUnits) + ",d83c,df89"}));
  HWND q = e2e::waitForWindow(parties.id(), kWideClass, nullptr, kAppearMs);
  ASSERT_NE(q, nullptr);
  ::PostMessageA(q, kActivateRequest, 0, 0);
  expectOpensUntouched(parties, q);
}

class ProgramLock32Test : public ProgramLockTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramLockTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(runWithout64BitLibrary());
  }
};

TEST_F(ProgramLock32Test, TheSameLockHoldsTheThirtyTwoBitNotepad) {
  writeLocks({notepadProgramLock()});
  startManager();
  Process& notepad = startNotepad(true);
  HWND w = e2e::waitForWindow(notepad.id(), kNotepadClass, nullptr, kAppearMs);
  ASSERT_NE(w, nullptr);
  HWND prompt = promptedIn(notepad, w, kNotepadTitle);
  ASSERT_NE(prompt, nullptr);
  e2e::screenshot(prompt, "program_lock_notepad32_prompt");
  e2e::enterPassword(prompt, kPassword);
  ASSERT_TRUE(e2e::gone(prompt));
  EXPECT_TRUE(e2e::waitUntil([&] { return shownNormally(w); }, kSettleMs)) << e2e::describeWindowsOf(notepad.id());
}

}  // namespace
}  // namespace vk
