// The hold-back sweep's message. When protection starts (or comes back after
// its host was restarted), and whenever the user steps away or asks for Lock
// All Now, it is sent to every top-level window of the session. The library
// copy in each window's own process then takes the window away at once when
// an enabled lock whose re-lock period is not open matches it: only the icon
// in its thumbnail, minimized without activation, so that the next activation
// (its taskbar button) meets the normal check and its password prompt.
// Windows are only ever acted on by their own process, never from outside.
//
// Registered with RegisterWindowMessageA(kHoldBackMessageName); wParam 0 and
// lParam 0. It is sent, not posted: a sent message passes the window message
// return hook on the window's own thread, which is also what brings the
// library into a process that has not used it yet.
#pragma once

namespace vk {

constexpr const char* kHoldBackMessageName = "Vantakey.HoldBack";

}  // namespace vk
