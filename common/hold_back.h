// The hold-back sweep's message, registered by name in every process.
#pragma once

namespace vk {

constexpr const char* kHoldBackMessageName = "Vantakey.HoldBack";

}  // namespace vk
