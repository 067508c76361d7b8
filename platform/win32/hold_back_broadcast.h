// Asks every top-level window's own library copy to hold back the locked
// windows it shows; never blocks the caller.
#pragma once

namespace vk {
namespace win32 {

void broadcastHoldBack() noexcept;

}  // namespace win32
}  // namespace vk
