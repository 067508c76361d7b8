// Port: the runtime's clock, as the lock table stores times.
#pragma once

#include <cstdint>

namespace vk {

class Clock {
 public:
  virtual ~Clock() = default;
  // time(NULL): seconds since 1970-01-01 00:00 UTC, cut to the table's signed
  // 32-bit fields.
  virtual std::int32_t now() = 0;
  // Milliseconds from a fixed start (GetTickCount64): never set back with
  // the wall clock, so a short wait measured in it cannot be skipped or
  // stretched by changing the time.
  virtual std::uint64_t steadyMilliseconds() = 0;
};

}  // namespace vk
