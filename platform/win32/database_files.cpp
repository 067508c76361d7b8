#include "platform/win32/database_files.h"

#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/handle.h"
#include "platform/win32/object_security.h"

namespace vk {
namespace win32 {
namespace {

// WriteFile takes a DWORD count; write in pieces well below that.
constexpr std::size_t kWriteChunk = 1u << 20;

bool writeAll(HANDLE file, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(size < kWriteChunk ? size : kWriteChunk);
    DWORD written = 0;
    if (!::WriteFile(file, data, want, &written, nullptr) || written != want) return false;
    data += want;
    size -= want;
  }
  return true;
}

// The one close whose result matters: a file that does not close cleanly
// may not be on the disk as written.
bool closeChecked(UniqueFile& file) { return ::CloseHandle(file.release()) != 0; }

}  // namespace

std::uint32_t Win32DatabaseFiles::windowsDirectory(char* buffer, std::uint32_t size) {
  return ::GetWindowsDirectoryA(buffer, size);
}

std::uint32_t Win32DatabaseFiles::knownFolder(KnownFolder folder, char* buffer,
                                              std::uint32_t size) {
  const KNOWNFOLDERID& id =
      folder == KnownFolder::ProgramData ? FOLDERID_ProgramData : FOLDERID_LocalAppData;
  PWSTR wide = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide);
  std::uint32_t result = 0;
  if (SUCCEEDED(hr) && wide != nullptr) {
    BOOL lossy = FALSE;
    const int needed =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    if (needed > 0 && !lossy) {
      if (static_cast<std::uint32_t>(needed) > size) {
        result = static_cast<std::uint32_t>(needed);
      } else if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, buffer,
                                       static_cast<int>(size), nullptr, &lossy) == needed &&
                 !lossy) {
        result = static_cast<std::uint32_t>(needed - 1);
      }
    }
  }
  // Freed whatever the result: the call may allocate even when it fails.
  ::CoTaskMemFree(wide);
  return result;
}

bool Win32DatabaseFiles::pathExists(const char* path) {
  if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
  // Only "not there" is missing: a file we may not look at is still there.
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool Win32DatabaseFiles::makeSharedFolder(const char* path) {
  DataFolderSecurity security;
  if (security.attributes() == nullptr) return false;
  if (::CreateDirectoryA(path, security.attributes())) return true;
  // Made meanwhile by another start or the installer: use it as it is.
  const DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

std::vector<unsigned char> sidBytes(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + ::GetLengthSid(sid));
}

// This process's user, when its token holds the Administrators group
// (enabled, or for deny only before elevation); else empty.
std::vector<unsigned char> administratorAccount() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  UniqueHandle token(raw);
  // A token that holds the Administrators group at all: enabled (elevated),
  // or for deny only (an administrator's filtered token, before elevation).
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> groupsBuffer(size);
  if (!::GetTokenInformation(token.get(), TokenGroups, groupsBuffer.data(), size, &size)) return {};
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(groupsBuffer.data());
  const SidBytes administrators = administratorsSid();
  bool isAdministrator = false;
  for (DWORD i = 0; i < groups->GroupCount && !isAdministrator; ++i) {
    PSID group = groups->Groups[i].Sid;
    isAdministrator = ::IsValidSid(group) &&
                      sameSid({static_cast<const unsigned char*>(group), ::GetLengthSid(group)},
                              administrators);
  }
  if (!isAdministrator) return {};
  size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> userBuffer(size);
  if (!::GetTokenInformation(token.get(), TokenUser, userBuffer.data(), size, &size)) return {};
  return sidBytes(reinterpret_cast<const TOKEN_USER*>(userBuffer.data())->User.Sid);
}

}  // namespace

std::string Win32DatabaseFiles::accountName(const std::vector<unsigned char>& account) {
  if (!validSid({account.data(), account.size()})) return {};
  std::vector<unsigned char> copy(account);
  PSID sid = copy.data();
  char name[256];
  char domain[256];
  DWORD nameSize = sizeof name;
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!::LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
  return domain[0] != '\0' ? std::string(domain) + "\\" + name : std::string(name);
}

bool Win32DatabaseFiles::readFolderSecurity(const char* path, FolderSecurity& security) {
  security = FolderSecurity{};
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetNamedSecurityInfoA(
      path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
      nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return false;
  security.owner = sidBytes(owner);
  security.hasList = dacl != nullptr;
  if (dacl != nullptr) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(dacl);
    security.list.assign(bytes, bytes + dacl->AclSize);
  }
  ::LocalFree(descriptor);
  security.administratorAccount = administratorAccount();
  return true;
}

namespace {

// Turns on a privilege the token holds but has off (an elevated
// administrator's SeTakeOwnershipPrivilege and SeRestorePrivilege are).
void enablePrivilege(const char* name) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
  UniqueHandle token(raw);
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (::LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
    ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
  }
}

}  // namespace

DWORD putDataFolderRight(const char* path) {
  DataFolderSecurity rights;
  PACL dacl = rights.list();
  if (dacl == nullptr) return ERROR_INVALID_ACL;
  // A folder a user made may deny administrators everything, WRITE_DAC
  // included; taking ownership is what an administrator may always do, and
  // the new owner may then write the list.
  enablePrivilege("SeTakeOwnershipPrivilege");
  enablePrivilege("SeRestorePrivilege");
  const SidBytes administrators = administratorsSid();
  unsigned char owner[kMaxSidBytes];
  std::memcpy(owner, administrators.data, administrators.size);
  std::vector<char> mutablePath(path, path + std::strlen(path) + 1);
  const DWORD owned = ::SetNamedSecurityInfoA(mutablePath.data(), SE_FILE_OBJECT,
                                              OWNER_SECURITY_INFORMATION, owner, nullptr,
                                              nullptr, nullptr);
  if (owned != ERROR_SUCCESS) return owned;
  // A protected list: nothing inherited from ProgramData (its CREATOR OWNER
  // entry would give each file's maker full control of that file). The
  // system passes the new list on to the files already in the folder.
  return ::SetNamedSecurityInfoA(mutablePath.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, dacl, nullptr);
}

FileRead Win32DatabaseFiles::readFile(const char* path, std::vector<unsigned char>& contents) {
  contents.clear();
  UniqueFile file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    // Only a file that is not there is missing; one held open by another
    // program or closed to this user still holds the user's data.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::Missing
                                                                          : FileRead::Failed;
  }
  unsigned char chunk[4096];
  while (contents.size() < kMaxDatabaseFileBytes) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) {
      contents.clear();
      return FileRead::Failed;
    }
    if (got == 0) break;
    std::size_t keep = got;
    if (keep > kMaxDatabaseFileBytes - contents.size())
      keep = kMaxDatabaseFileBytes - contents.size();
    contents.insert(contents.end(), chunk, chunk + keep);
  }
  return FileRead::Read;
}

bool Win32DatabaseFiles::replaceFile(const char* path, const unsigned char* data,
                                     std::size_t size) {
  const std::string temporary = temporaryPathBeside(path, ::GetCurrentProcessId());
  UniqueFile file(::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = writeAll(file.get(), data, size);
  ok = ok && ::FlushFileBuffers(file.get()) != 0;
  ok = closeChecked(file) && ok;
  ok = ok && ::MoveFileExA(temporary.c_str(), path,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) ::DeleteFileA(temporary.c_str());
  return ok;
}

bool Win32DatabaseFiles::deleteFile(const char* path) { return ::DeleteFileA(path) != 0; }

void Win32DatabaseFiles::pauseBeforeRetry(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace win32
}  // namespace vk
