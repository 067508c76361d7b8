// A Western code page for the tests: U+0000..U+00FF are their own byte, every
// other character is '?' (as "日本語" reads "???" on a Western system).
#pragma once

#include "platform/text_code_page.h"

namespace vk {
namespace fakes {

class Latin1CodePage final : public TextCodePage {
 public:
  std::string toAnsi(const char16_t* text, std::size_t n) override {
    std::string out;
    std::size_t i = 0;
    while (i < n) {
      const std::uint32_t c = nextCodePoint(text, n, i);
      out += c < 0x100 ? static_cast<char>(c) : '?';
    }
    return out;
  }
  WideString fromAnsi(const char* text, std::size_t n) override {
    WideString out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return out;
  }
};

}  // namespace fakes
}  // namespace vk
