// What the manager's store operations work on: the shared table with its
// mutex, the settings, the files and the owner-less message boxes. The shell
// builds one at start-up and hands it to the steps.
#pragma once

#include <cstdint>
#include <vector>

#include "common/lock_table.h"
#include "manager/store/manager_settings.h"
#include "platform/database_files.h"
#include "platform/kernel_objects.h"
#include "platform/message_box.h"

namespace vk {

class WrongGuessDelay;

struct ManagerStore {
  ManagerStore(KernelObjects& kernelObjects, KernelHandle tableMutexHandle,
               const LockTableView& managerTableView, ManagerSettings& managerSettings,
               DatabaseFiles& databaseFiles, MessageBoxes& ownerlessBoxes)
      : kernel(kernelObjects),
        tableMutex(tableMutexHandle),
        table(managerTableView),
        settings(managerSettings),
        files(databaseFiles),
        messageBoxes(ownerlessBoxes) {}

  KernelObjects& kernel;
  KernelHandle tableMutex;     // TableMutex, the manager's handle of "Vantak"
  const LockTableView& table;  // ManagerTableView
  ManagerSettings& settings;
  DatabaseFiles& files;
  MessageBoxes& messageBoxes;  // boxes with no owner window
  // Set by the first import of this process, so a second call on the same
  // start-up does not append the same locks again when "vk.dat" was kept.
  bool olderDatabaseImported = false;
  // Wrong passwords at the gate and wrong answers in the recovery wizard,
  // counted for the manager's life; owned by the running manager. None: no
  // try waits.
  WrongGuessDelay* wrongGuesses = nullptr;
  // The bytes of "vk2.dat" as this manager last loaded or saved them. The
  // file is shared by the managers of every session on the machine: when it
  // holds anything else, another one saved since (database_sync.h).
  std::vector<unsigned char> knownImage;
  // Counts the times another manager's save was taken over; whoever shows
  // record indices (the lock list) compares it to notice.
  std::uint32_t takeOvers = 0;
};

}  // namespace vk
