#include "manager/shell/startup_places.h"

namespace vk {

bool StartupPlaces::exists() { return machine_.holds() || user_.holds(); }

bool StartupPlaces::setToThisProgram() {
  if (machine_.write()) {
    user_.erase();
    return true;
  }
  // The installer's value already starts the program for every user; a
  // second one would start it twice.
  if (machine_.holds()) return true;
  return user_.write();
}

bool StartupPlaces::remove() {
  const bool userGone = user_.erase();
  const bool machineGone = machine_.erase();
  return userGone && machineGone;
}

}  // namespace vk
