// Sends the hold-back sweep's message (common/hold_back.h) to every top-level
// window of the session. Called on the manager's window thread and on the
// hook hosts' hook threads, so it never waits for another program.
#pragma once

namespace vk {
namespace win32 {

// SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA("Vantakey.HoldBack"),
// 0, 0). Windows of other threads get it queued as a sent message and the
// call does not wait for them; only the calling thread's own windows are
// called directly. Nothing happens when the message cannot be registered.
void broadcastHoldBack() noexcept;

}  // namespace win32
}  // namespace vk
