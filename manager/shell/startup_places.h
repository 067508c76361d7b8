// "Start with Windows" over the two places of the Run value "vk". The
// machine's value is the installer's, and only an elevated program may write
// it; a manager started normally (also an administrator's, under UAC) cannot,
// and keeps the current user's value instead:
// - the setting holds when either place holds the value;
// - set: the machine's value where it can be written (the user's then goes,
//   so the program is not started twice), else the user's; an installer's
//   machine value that cannot be written stays as it is, and is enough;
// - remove: both values; false when one stays (the machine's, without
//   elevation), so the user can be told that the program still starts.
#pragma once

#include "platform/startup_entry.h"

namespace vk {

class StartupPlaces final : public StartupEntry {
 public:
  StartupPlaces(RunValue& machine, RunValue& user) : machine_(machine), user_(user) {}

  bool exists() override;
  bool setToThisProgram() override;
  bool remove() override;

 private:
  RunValue& machine_;
  RunValue& user_;
};

}  // namespace vk
