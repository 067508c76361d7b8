// A clock the test sets.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace vk {
namespace fakes {

class FakeClock : public Clock {
 public:
  std::int32_t now() override { return time; }
  std::uint64_t steadyMilliseconds() override { return steady; }
  std::int32_t time = 1700000000;
  std::uint64_t steady = 86400000;  // a day after the system started
};

}  // namespace fakes
}  // namespace vk
