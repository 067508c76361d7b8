// UTF-8 <-> UTF-16 for the manager: its dialogs hand texts over as UTF-8, the
// wide table and the file block keep UTF-16. Invalid input becomes U+FFFD;
// nothing throws but an allocation.
#pragma once

#include <cstddef>
#include <string>

#include "common/unicode_text.h"

namespace vk {

WideString wideFromUtf8(const std::string& utf8);
std::string utf8FromWide(const char16_t* text, std::size_t length);
inline std::string utf8FromWide(const WideString& text) { return utf8FromWide(text.data(), text.size()); }

}  // namespace vk
