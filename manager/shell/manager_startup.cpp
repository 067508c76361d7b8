#include "manager/shell/manager_startup.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/lock_table.h"
#include "common/wide_table.h"
#include "manager/password/wrong_guess_delay.h"
#include "manager/shell/hook_host_keeper.h"
#include "manager/shell/manager_window.h"
#include "manager/shell/tray_window.h"
#include "manager/store/data_folder_check.h"
#include "manager/store/database_file.h"
#include "manager/store/database_sync.h"
#include "manager/store/manager_settings.h"
#include "manager/store/manager_store.h"
#include "manager/store/older_import.h"
#include "manager/store/table_operations.h"
#include "manager/store/wide_records.h"

namespace vk {
namespace {

// The wide table goes with the table it belongs to.
void closeWideTable(LockTableView& table) {
  if (table.wide() != nullptr) table.wide()->close();
  table.attachWide(nullptr);
}

static_assert(sizeof("Vantakey - NOT protecting (vkgate.dll missing)") - 1 <= kTrayTipMaxLength,
              "tip fits");

// A copy of the program has started when its tray window exists. Hands over
// to it: its manager window is shown directly only when it is on screen
// already; a hidden one is opened by that copy itself, through the system
// password, as after a double-click on its icon.
void handOver(ShellPlatform& system, WindowRef runningTray) {
  // On Windows 10/11 a process in the background may not take the foreground
  // by itself: without this the gate would come up behind other windows.
  system.allowForegroundFor(runningTray);
  const WindowRef manager = system.findWindowByTitle(kManagerCaption);
  if (manager != kNoWindow && system.isWindowVisible(manager)) {
    system.showAndBringToFront(manager);
  } else {
    system.postOpenManagerRequest(runningTray);
  }
}

// No database, or one without a system password: take over the older file if
// there is one, let the user set the system password, save.
void runFirstRunPath(ManagerPorts& ports, ManagerStore& store) {
  importOlderDatabase(store);
  ports.dialogs.runFirstRunWizard(store);
  saveStoreOrReport(store);
}

// The shutdown, in two parts. endSession is what must be done before the
// process may end: the clean stop of the hook hosts (they remove their hooks
// and end), the database saved, the icon removed. finish runs it (once) and
// then releases the rest; the instance mutex goes last, so a copy started
// meanwhile cannot load the file before this save is on disk.
class Shutdown {
 public:
  Shutdown(ManagerPorts& ports, ManagerStore& store, LockTableView& table, SectionMapping& raw,
           KernelHandle tableMutex, HookHostKeeper& hookHosts, TrayWindow& tray)
      : ports_(ports), store_(store), table_(table), raw_(raw), tableMutex_(tableMutex),
        hookHosts_(hookHosts), tray_(tray) {}

  void endSession() {
    if (sessionEnded_) return;
    sessionEnded_ = true;
    hookHosts_.stop();
    {
      // Protection ends here: a manager started later in this session
      // adopts the table, and must not find windows opened now still open.
      TableLock lock(ports_.kernel, tableMutex_);
      endRelockPeriods(table_);
    }
    // Another session's manager may have saved since: its state is written
    // back, not this one's older one. A newer file that could not be taken
    // over (the table stuck) is left as it is.
    if (takeOverSavedChanges(store_) != SyncResult::TableBusy) saveStoreOrReport(store_);
    ports_.system.deleteTrayIcon();
  }

  void finish() {
    endSession();
    tray_.stopSessionNotifications();
    ports_.system.destroyTrayWindow();
    // Whatever was guarded is free once this process is gone, and a copy
    // started next finds no host still ending. Then the table is emptied
    // (its locks are on disk): a library copy that is still called after
    // its host has gone lets every window through.
    hookHosts_.awaitEnd();
    {
      TableLock lock(ports_.kernel, tableMutex_);
      if (table_.isOpen()) table_.setRecordCount(0);
      if (table_.wide() != nullptr && table_.wide()->isOpen()) table_.wide()->setRecordCount(0);
    }
    if (tableMutex_ != nullptr) ports_.kernel.closeMutex(tableMutex_);
    closeWideTable(table_);
    table_.close();
    ports_.kernel.closeSection(raw_);
    ports_.system.closeInstanceMutex();
  }

 private:
  ManagerPorts& ports_;
  ManagerStore& store_;
  LockTableView& table_;
  SectionMapping& raw_;
  KernelHandle tableMutex_;
  HookHostKeeper& hookHosts_;
  TrayWindow& tray_;
  bool sessionEnded_ = false;
};

// The wide table beside the section (wide_table.h), attached to the
// manager's view so every change and every save carries it. It may be live
// (hook hosts of a manager that was ended keep it): it is not emptied here;
// the loaded locks are put in place in it together with the table's. Without
// it the manager goes on with the ANSI table alone, as older versions did.
void openWideTable(KernelObjects& kernel, TextCodePage& codePage, LockTableView& table,
                   WideTableView& wide) {
  if (!wide.open(kernel)) return;
  wide.setCodePage(&codePage);
  table.attachWide(&wide);
}

}  // namespace

int runManager(ManagerPorts& ports) {
  ShellPlatform& system = ports.system;
  KernelObjects& kernel = ports.kernel;

  // 1. Single instance.
  const WindowRef runningTray = system.findTrayWindow();
  if (runningTray != kNoWindow) {
    handOver(system, runningTray);
    return 0;
  }

  // 2. The table mutex, then the instance mutex. A copy that is still before
  // its tray window (first-run wizard, a load) holds the instance mutex: a
  // second full start-up would reset the table under it.
  KernelHandle tableMutex = kernel.createMutex(kTableMutexName, false);
  if (system.createInstanceMutex() == InstanceMutexResult::AlreadyExisted) {
    system.closeInstanceMutex();
    if (tableMutex != nullptr) kernel.closeMutex(tableMutex);
    return 0;
  }

  // 3.-4.
  system.registerAsServiceProcess();
  system.initCommonControls();

  // 6. Start values of the settings.
  ManagerSettings settings;

  // 7.-9. Both views of the section. Nothing may be written through a view
  // that is not there. The table may be live: hook hosts of a manager that
  // was ended in Task Manager keep it, with the locks in force, so the
  // header's record count and hook handles are left as they are.
  SectionMapping raw = kernel.openSection(kSectionName, kSectionSize);
  LockTableView table;
  // A start that cannot go on says why and releases what it took so far:
  // nothing has been started yet that would need stopping.
  const auto giveUp = [&](const char* text, const char* caption, int exitCode) {
    // At logon nothing of the manager is on screen yet: the box must not
    // open behind the other programs' windows.
    ports.messageBoxes.show(text, caption, kBoxOk | kBoxIconError | kBoxToFront);
    table.close();
    if (raw.handle != nullptr || raw.base != nullptr) kernel.closeSection(raw);
    if (tableMutex != nullptr) kernel.closeMutex(tableMutex);
    system.closeInstanceMutex();
    return exitCode;
  };
  const bool tableReady = raw.base != nullptr && prepareTableHeader(raw.base) && table.open(kernel);
  if (!tableReady) return giveUp(kSectionFailedText, kSectionFailedCaption, kExitSectionFailed);
  WideTableView wide;
  openWideTable(kernel, ports.codePage, table, wide);

  // 10.-12. The database, or the first-run path. The locks are read into a
  // table aside and put in place in one step under the mutex: a running host
  // never sees the table empty or half loaded.
  settings.systemPasswordDigest = PasswordDigest{};
  ManagerStore store(kernel, tableMutex, table, settings, ports.files, ports.messageBoxes);
  WrongGuessDelay wrongGuesses(ports.clock);
  store.wrongGuesses = &wrongGuesses;
  std::vector<unsigned char> asideMemory(kSectionSize);
  LockTableView aside;
  aside.openOver(asideMemory.data());
  std::vector<unsigned char> asideWideMemory;
  WideTableView asideWide;
  attachWideAside(aside, asideWide, asideWideMemory, table);
  const LoadResult loaded = loadDatabase(ports.files, settings, aside, nullptr, &store.knownImage);
  if (loaded == LoadResult::Unreadable) {
    // The file still holds the user's password and locks: a first run here
    // would ask for a new system password and then write over them.
    return giveUp(kLoadFailedText, kLoadFailedCaption, kExitDatabaseUnreadable);
  }
  {
    // A wait that runs out carries on: the table must be this file's.
    TableLock lock(kernel, tableMutex);
    installLoadedTable(table, aside);
  }
  aside.close();
  if (loaded == LoadResult::Missing) runFirstRunPath(ports, store);
  if (isZeroDigest(settings.systemPasswordDigest)) runFirstRunPath(ports, store);

  // 13.-14. The tray window and its icon.
  ManagerWindow managerWindow(ports, store);
  HookHostKeeper hookHosts(ports.hookHost);
  TrayWindow tray(system, settings, managerWindow, ports.dialogRunner);
  Shutdown shutdown{ports, store, table, raw, tableMutex, hookHosts, tray};
  // Every tick of the tray timer: what another session's manager saved
  // becomes this one's state, and the lock list shows it at once.
  tray.setTickHandler([&store, &managerWindow] {
    if (takeOverSavedChanges(store) == SyncResult::TakenOver) managerWindow.followTable();
  });
  // Windows may end the process as soon as the log-off message has been
  // answered: the visible part of the shutdown, the save above all, runs
  // inside it.
  tray.setSessionEndHandler([&shutdown] { shutdown.endSession(); });
  tray.watchHookHosts(&hookHosts);
  system.createTrayWindow(tray);
  system.addTrayIcon(tray.tip());
  // Locking the workstation, a disconnect or sleep end every re-lock period.
  tray.startSessionNotifications();

  // 15. The hook hosts: running ones are adopted, missing ones started, all
  // on the watching thread; from the moment their hooks are in, locks are
  // enforced. What it finds reaches the tray window: the tip says what is
  // not protected, and the user is told once in a message box. The box runs
  // a message loop, and the tray window may open the manager window while it
  // is up.
  tray.setNoticeHandler([&ports](const char* text) {
    ports.messageBoxes.show(text, kNotProtectingCaption, kBoxOk | kBoxIconError);
  });
  hookHosts.start(system.trayWindow());

  // 16.-17.
  system.startTrayTimer();
  managerWindow.create();
  // Once, with everything running: a database folder that someone who is
  // not an administrator could take from the other users.
  warnAboutDataFolder(ports.files, ports.messageBoxes);

  // 18.
  const int exitCode = system.runMessageLoop();

  shutdown.finish();
  return exitCode;
}

}  // namespace vk
