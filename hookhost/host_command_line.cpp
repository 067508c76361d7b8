#include "hookhost/host_command_line.h"

namespace vk {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One decimal number at text; advances past it. Refuses an empty number, a
// sign, and anything beyond 32 bits.
bool readNumber(const char*& text, std::uint32_t& value) {
  std::uint64_t v = 0;
  std::size_t digits = 0;
  while (*text >= '0' && *text <= '9') {
    v = v * 10 + static_cast<std::uint64_t>(*text - '0');
    if (v > 0xFFFFFFFFull) return false;
    ++text;
    ++digits;
  }
  value = static_cast<std::uint32_t>(v);
  return digits > 0;
}

}  // namespace

std::string formatHookHostArguments(const HookHostArguments& arguments) {
  std::string text = std::to_string(arguments.readyEvent);
  if (arguments.guarded()) {
    text += ' ' + std::to_string(arguments.pingEvent) + ' ' + std::to_string(arguments.pongEvent);
  }
  return text;
}

bool parseHookHostArguments(const char* text, HookHostArguments& arguments) {
  if (text == nullptr) return false;
  std::uint32_t values[3] = {};
  int count = 0;
  while (isBlank(*text)) ++text;
  while (*text != '\0') {
    if (count == 3 || !readNumber(text, values[count]) || values[count] == 0) return false;
    ++count;
    if (*text != '\0' && !isBlank(*text)) return false;
    while (isBlank(*text)) ++text;
  }
  if (count != 1 && count != 3) return false;
  arguments = HookHostArguments{values[0], values[1], values[2]};
  return true;
}

std::uint32_t RestartPacer::afterFailure() {
  std::uint32_t pause = kFirstPauseMs;
  for (std::uint32_t i = 0; i < failures_ && pause < kLongestPauseMs; ++i) pause *= 2;
  if (failures_ < 64) ++failures_;
  return pause < kLongestPauseMs ? pause : kLongestPauseMs;
}

}  // namespace vk
