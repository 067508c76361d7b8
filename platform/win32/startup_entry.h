// RunValue on Win32: the value "vk" under "Software\Microsoft\Windows\CurrentVersion\Run"
// of HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, which makes Windows start the
// program it names at every logon (for every user, or for this one).
#pragma once

#include "platform/startup_entry.h"

namespace vk {
namespace win32 {

class Win32RunValue final : public RunValue {
 public:
  enum class Place { Machine, CurrentUser };
  explicit Win32RunValue(Place place) : place_(place) {}

  bool holds() override;
  bool write() override;
  bool erase() override;

 private:
  Place place_;
};

}  // namespace win32
}  // namespace vk
