// The system's ANSI code page, with the system's own conversions.
#pragma once

#include "platform/text_code_page.h"

namespace vk {
namespace win32 {

class Win32TextCodePage final : public TextCodePage {
 public:
  std::string toAnsi(const char16_t* text, std::size_t length) override;
  WideString fromAnsi(const char* text, std::size_t length) override;
};

}  // namespace win32
}  // namespace vk
