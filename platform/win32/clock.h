// Clock from the C runtime's time(), as the lock table stores times, and the
// system's tick count for short waits.
#pragma once

#include "platform/clock.h"

namespace vk {
namespace win32 {

class RuntimeClock final : public Clock {
 public:
  std::int32_t now() override;
  std::uint64_t steadyMilliseconds() override;
};

}  // namespace win32
}  // namespace vk
