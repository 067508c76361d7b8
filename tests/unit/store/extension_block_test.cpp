#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/wide_table.h"
#include "manager/store/database_file.h"
#include "manager/store/extension_block.h"
#include "manager/store/table_operations.h"
#include "manager/store/table_steps.h"
#include "manager/store/wide_records.h"
#include "tests/fakes/latin1_code_page.h"
#include "tests/unit/store/store_test_support.h"

namespace vk {
namespace {

using storetest::Bytes;

WideRecord wide(LockKind kind, const std::u16string& title, const std::u16string& cls,
                const std::u16string& program) {
  WideRecord r = emptyWideRecord();
  r.kind = static_cast<std::uint16_t>(kind);
  setWideTitle(r, title.data(), title.size());
  setWideClass(r, cls.data(), cls.size());
  setWideProgram(r, program.data(), program.size());
  return r;
}

std::u16string titleOf(const WideRecord& r) { return std::u16string(r.title, titleLengthOf(r)); }
std::u16string classOf(const WideRecord& r) { return std::u16string(r.className, classLengthOf(r)); }
std::u16string programOf(const WideRecord& r) { return std::u16string(r.program, programLengthOf(r)); }

void expectSame(const WideRecord& a, const WideRecord& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(titleOf(a), titleOf(b));
  EXPECT_EQ(classOf(a), classOf(b));
  EXPECT_EQ(programOf(a), programOf(b));
}

std::vector<WideRecord> sampleRecords() {
  return {wide(LockKind::Window, u"日本語", u"Notepad", u""),
          wide(LockKind::Program, u"", u"", u"*\\notepad.exe"),
          wide(LockKind::Program, u"Party \U0001F389*", u"Chrome_WidgetWin_1",
               u"C:\\Program Files\\Браузер\\browser.exe"),
          wide(LockKind::Window, std::u16string(kMaxWideTextLength, u'Σ'), u"", u"")};
}

TEST(ExtensionBlock, RoundTripKeepsEveryField) {
  const std::vector<WideRecord> records = sampleRecords();
  Bytes image;
  appendExtensionBlock(image, records.data(), static_cast<std::uint32_t>(records.size()));
  std::vector<WideRecord> read;
  ASSERT_EQ(readExtensionBlock(image.data(), image.size(), 4, read), ExtensionRead::Read);
  ASSERT_EQ(read.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) expectSame(read[i], records[i]);
}

TEST(ExtensionBlock, NothingAfterTheEntriesIsAnOlderFile) {
  std::vector<WideRecord> read;
  EXPECT_EQ(readExtensionBlock(nullptr, 0, 3, read), ExtensionRead::Absent);
}

TEST(ExtensionBlock, AnyDamageCostsTheWholeBlockAndNothingElse) {
  const std::vector<WideRecord> records = sampleRecords();
  Bytes good;
  appendExtensionBlock(good, records.data(), 4);
  std::vector<WideRecord> read;
  // Every single flipped byte, and every cut, is noticed.
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    bad[i] ^= 0x41;
    ASSERT_EQ(readExtensionBlock(bad.data(), bad.size(), 4, read), ExtensionRead::Ignored) << i;
    EXPECT_TRUE(read.empty());
  }
  for (std::size_t n = 1; n < good.size(); ++n) {
    ASSERT_EQ(readExtensionBlock(good.data(), n, 4, read), ExtensionRead::Ignored) << n;
  }
  // A block for another number of entries belongs to no lock here.
  EXPECT_EQ(readExtensionBlock(good.data(), good.size(), 3, read), ExtensionRead::Ignored);
}

TEST(ExtensionBlock, LaterVersionsMayLengthenEntries) {
  // A version-1 reader skips fields it does not know at the end of an entry,
  // when the block says version 1: entryLength is what it goes by.
  const std::vector<WideRecord> one = {wide(LockKind::Program, u"", u"", u"*\\a.exe")};
  Bytes image;
  appendExtensionBlock(image, one.data(), 1);
  // Body: count(2) entryLength(2) entry... ; append 4 bytes to the entry and fix lengths.
  Bytes body(image.begin() + 14, image.end());
  const unsigned entryLength = body[2] | (body[3] << 8);
  body.insert(body.end(), {1, 2, 3, 4});
  body[2] = static_cast<unsigned char>((entryLength + 4) & 0xFF);
  body[3] = static_cast<unsigned char>((entryLength + 4) >> 8);
  std::uint32_t h = 0x811C9DC5u;
  for (unsigned char c : body) {
    h ^= c;
    h *= 0x01000193u;
  }
  storetest::Image header;
  header.i32(static_cast<std::int32_t>(kExtensionMarker)).u16(1).i32(static_cast<std::int32_t>(body.size()));
  header.i32(static_cast<std::int32_t>(h));
  Bytes longer = header.b;
  longer.insert(longer.end(), body.begin(), body.end());
  std::vector<WideRecord> read;
  ASSERT_EQ(readExtensionBlock(longer.data(), longer.size(), 1, read), ExtensionRead::Read);
  expectSame(read[0], one[0]);
}

// The manager's side: a store whose table has its wide table attached.
class WideStoreTest : public storetest::StoreTest {
 protected:
  WideStoreTest() {
    EXPECT_TRUE(wideView.open(kernel));
    wideView.setCodePage(&codePage);
    table.attachWide(&wideView);
  }
  ~WideStoreTest() override { table.attachWide(nullptr); }

  LockRecord pending(const char* title, const char* cls = "") {
    LockRecord r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.title, title, sizeof r.title - 1);
    std::strncpy(r.className, cls, sizeof r.className - 1);
    r.digest = digestOf("pw");
    r.action = DenyAccess;
    r.maxTries = 3;
    r.relockSeconds = 300;
    return r;
  }

  fakes::Latin1CodePage codePage;
  WideTableView wideView;
};

TEST_F(WideStoreTest, StepsKeepTheWideTableInTheSameOrderAsTheAnsiOne) {
  const std::vector<WideRecord> records = sampleRecords();
  ASSERT_EQ(appendLockStep(store, pending("???"), records[0]), StepResult::Done);
  ASSERT_EQ(appendLockStep(store, pending("C:\\x\\notepad.exe"), records[1]), StepResult::Done);
  ASSERT_EQ(appendLockStep(store, pending("Party ??*"), records[2]), StepResult::Done);
  ASSERT_TRUE(wideView.agreesWith(3));
  expectSame(*wideView.record(1), records[1]);

  ASSERT_EQ(deleteLockStep(store, 0), StepResult::Done);
  ASSERT_TRUE(wideView.agreesWith(2));
  expectSame(*wideView.record(0), records[1]);
  expectSame(*wideView.record(1), records[2]);

  LockRecord working;
  WideRecord w;
  ASSERT_EQ(copyLockSettingsStep(store, 1, working, w), StepResult::Done);
  expectSame(w, records[2]);
  ASSERT_EQ(replaceLockSettingsStep(store, 1, working, records[0]), StepResult::Done);
  expectSame(*wideView.record(1), records[0]);
  ASSERT_EQ(switchLockStep(store, 0, false), StepResult::Done);
  ASSERT_TRUE(wideView.agreesWith(2));
}

TEST_F(WideStoreTest, TheFileCarriesTheWideRecordsAndAnOlderReaderSeesTheSameEntries) {
  const std::vector<WideRecord> records = sampleRecords();
  ASSERT_EQ(appendLockStep(store, pending("???", "Notepad"), records[0]), StepResult::Done);
  ASSERT_EQ(appendLockStep(store, pending("*\\notepad.exe"), records[1]), StepResult::Done);
  const Bytes withBlock = files.files.at(vk2Path());

  // The bytes up to the block are what a manager without wide records writes.
  table.attachWide(nullptr);
  const Bytes ansiOnly = encodeDatabase(settings, table);
  ASSERT_LT(ansiOnly.size(), withBlock.size());
  EXPECT_EQ(Bytes(withBlock.begin(), withBlock.begin() + static_cast<std::ptrdiff_t>(ansiOnly.size())),
            ansiOnly);
  table.attachWide(&wideView);

  // A new session reads both back.
  resetTableHeader(kernel.section());
  ManagerSettings loaded;
  const DatabaseReadReport report =
      decodeDatabase(withBlock.data(), withBlock.size(), loaded, table);
  EXPECT_TRUE(report.extensionRead);
  EXPECT_EQ(report.locksAdded, 2u);
  ASSERT_TRUE(wideView.agreesWith(2));
  expectSame(*wideView.record(0), records[0]);
  expectSame(*wideView.record(1), records[1]);
}

// A manager that starts while hook hosts enforce the table reads the file
// into a table aside, with a wide table aside, and puts both in place in one
// step: a program lock keeps its program, and the wide table never lies
// empty or out of step under the running hosts.
TEST_F(WideStoreTest, LocksReadAsideArePutInPlaceWithTheirWideRecords) {
  std::vector<unsigned char> memory(kSectionSize);
  LockTableView aside;
  aside.openOver(memory.data());
  std::vector<unsigned char> wideMemory;
  WideTableView asideWide;
  attachWideAside(aside, asideWide, wideMemory, table);
  ASSERT_EQ(aside.wide(), &asideWide);
  ASSERT_TRUE(addLock(aside, "", "Notes", digestOf("pw"), DenyAccess, 3, true, 300, false));
  WideRecord program = *asideWide.record(0);
  program.kind = static_cast<std::uint16_t>(LockKind::Program);
  const std::u16string path = u"*\\notepad.exe";
  setWideProgram(program, path.data(), path.size());
  ASSERT_TRUE(replaceWideRecord(aside, 0, program));

  // The live tables still hold an earlier session's lock, in step.
  addSample("Old");
  ASSERT_TRUE(wideView.agreesWith(1));

  ASSERT_TRUE(installLoadedTable(table, aside));
  EXPECT_EQ(1u, table.recordCount());
  EXPECT_TRUE(wideView.agreesWith(1));
  EXPECT_EQ(static_cast<std::uint16_t>(LockKind::Program), wideView.record(0)->kind);
  EXPECT_EQ(path, std::u16string(wideView.record(0)->program, programLengthOf(*wideView.record(0))));
  EXPECT_TRUE(anchoredTo(*wideView.record(0), table.record(0))) << "the library trusts it";
  aside.attachWide(nullptr);
}

TEST_F(WideStoreTest, ADamagedBlockCostsOnlyTheBlock) {
  const std::vector<WideRecord> records = sampleRecords();
  ASSERT_EQ(appendLockStep(store, pending("Caf\xe9", "Notepad"), records[1]), StepResult::Done);
  Bytes image = files.files.at(vk2Path());
  image.back() ^= 0x55;  // inside the block's body

  resetTableHeader(kernel.section());
  ManagerSettings loaded;
  const DatabaseReadReport report = decodeDatabase(image.data(), image.size(), loaded, table);
  EXPECT_TRUE(report.extensionIgnored);
  EXPECT_FALSE(report.extensionRead);
  ASSERT_EQ(report.locksAdded, 1u);
  EXPECT_EQ(titleAt(0), "Caf\xe9");
  // The lock stays, as the ANSI entry says: a window lock on its title.
  ASSERT_TRUE(wideView.agreesWith(1));
  expectSame(*wideView.record(0), wide(LockKind::Window, u"Café", u"Notepad", u""));
}

TEST_F(WideStoreTest, AnOlderFileLoadsAsBeforeWithItsTextsWidened) {
  storetest::Image older;
  older.settings(digestOf("sys"), "q", digestOf("a"), "", "", 0, 2)
      .lock("", "Untitled - Editor", 0, 1, 3, 300, DenyAccess, digestOf("x"))
      .lock("Cl\xe4ss", "*R\xe9sum\xe9*", 1, 1, 3, 300, CloseWindow, digestOf("y"));
  ManagerSettings loaded;
  const DatabaseReadReport report = decodeDatabase(older.b.data(), older.b.size(), loaded, table);
  EXPECT_FALSE(report.extensionRead);
  EXPECT_FALSE(report.extensionIgnored);
  ASSERT_EQ(report.locksAdded, 2u);
  ASSERT_TRUE(wideView.agreesWith(2));
  expectSame(*wideView.record(0), wide(LockKind::Window, u"Untitled - Editor", u"", u""));
  expectSame(*wideView.record(1), wide(LockKind::Window, u"*Résumé*", u"Cläss", u""));
}

TEST_F(WideStoreTest, EntriesBeyondTheLimitAreDroppedButTheBlockStillApplies) {
  std::vector<WideRecord> records;
  storetest::Image image;
  image.settings(digestOf("sys"), "q", digestOf("a"), "", "", 0, 62);
  for (int i = 0; i < 62; ++i) {
    image.lock("", "t" + std::to_string(i), 0, 1, 3, 300, DenyAccess, digestOf("x"));
    const std::u16string p = u"*\\p" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u".exe";
    records.push_back(wide(LockKind::Program, u"", u"", p));
  }
  appendExtensionBlock(image.b, records.data(), 62);
  ManagerSettings loaded;
  const DatabaseReadReport report = decodeDatabase(image.b.data(), image.b.size(), loaded, table);
  EXPECT_TRUE(report.extensionRead);
  ASSERT_EQ(report.locksAdded, kManagerLockLimit);
  for (std::uint32_t i = 0; i < kManagerLockLimit; ++i) expectSame(*wideView.record(i), records[i]);
}

}  // namespace
}  // namespace vk
