#include "platform/win32/text_code_page.h"

#include <windows.h>

namespace vk {
namespace win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 on Windows");

// CP_ACP with the default flags: characters the code page lacks take their
// best-fit look-alike or '?', exactly as GetWindowTextA reports a title.
std::string Win32TextCodePage::toAnsi(const char16_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

WideString Win32TextCodePage::fromAnsi(const char* text, std::size_t length) {
  if (length == 0) return WideString();
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return WideString();
  WideString out(static_cast<std::size_t>(n), u'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(&out[0]), n);
  return out;
}

}  // namespace win32
}  // namespace vk
