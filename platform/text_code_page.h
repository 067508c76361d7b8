// Port: the system's ANSI code page (CP_ACP), in which the lock table's
// records and the file's lock entries keep titles and class names. The
// manager converts with it when it fills those ANSI fields from UTF-16 text
// and when it has nothing but the ANSI text of a lock (a file without its
// extension block, an older database).
#pragma once

#include <string>

#include "common/unicode_text.h"

namespace vk {

class TextCodePage {
 public:
  virtual ~TextCodePage() = default;
  // Characters the code page lacks come out as '?', as the system does it.
  virtual std::string toAnsi(const char16_t* text, std::size_t length) = 0;
  virtual WideString fromAnsi(const char* text, std::size_t length) = 0;
};

}  // namespace vk
