#include "platform/win32/startup_entry.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/handle.h"

namespace vk {
namespace win32 {
namespace {

constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kValueName = "vk";
constexpr DWORD kPathBufferSize = 1000;

HKEY rootOf(Win32RunValue::Place place) {
  return place == Win32RunValue::Place::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Only the rights each call needs: reading the machine's key is open to
// every user, writing it needs elevation (KEY_ALL_ACCESS would refuse even
// the reading to a program that is not elevated).
UniqueKey openRunKey(Win32RunValue::Place place, REGSAM access) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(rootOf(place), kRunKeyPath, 0, access, &key) != ERROR_SUCCESS) {
    return UniqueKey();
  }
  return UniqueKey(key);
}

}  // namespace

bool Win32RunValue::holds() {
  UniqueKey key = openRunKey(place_, KEY_QUERY_VALUE);
  if (!key) return false;
  return ::RegQueryValueExA(key.get(), kValueName, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

bool Win32RunValue::write() {
  UniqueKey key;
  if (place_ == Place::Machine) {
    key = openRunKey(place_, KEY_SET_VALUE);
  } else {
    // A new profile may not have the user's Run key yet.
    HKEY created = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &created, nullptr) == ERROR_SUCCESS) {
      key = UniqueKey(created);
    }
  }
  if (!key) return false;
  char path[kPathBufferSize] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, kPathBufferSize);
  // A path cut at the buffer's end would name no program.
  if (length == 0 || length >= kPathBufferSize) return false;
  return ::RegSetValueExA(key.get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                          static_cast<DWORD>(std::strlen(path) + 1)) == ERROR_SUCCESS;
}

bool Win32RunValue::erase() {
  if (!holds()) return true;
  UniqueKey key = openRunKey(place_, KEY_SET_VALUE);
  if (!key) return false;
  const LSTATUS status = ::RegDeleteValueA(key.get(), kValueName);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace win32
}  // namespace vk
