// Port: what the window check and the lock prompt need from the window system
// and the C runtime, in the check's own words. One real adapter (Win32) makes
// the exact calls; the tests drive a simulated desktop.
//
// Every operation is called from a hook procedure: implementations must not
// throw and must not allocate on the common path (processOf, isChild, title,
// className).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk {

// An opaque window handle (an HWND on Windows). 0 is "no window".
using WindowRef = std::uintptr_t;
constexpr WindowRef kNoWindow = 0;

struct PromptParam;
class DialogLogic;

// Of a window's process, against the calling process.
enum class Bitness {
  Same,
  Other,    // 32-bit under a 64-bit library, or the reverse
  Unknown,  // the process cannot be opened to ask (another user's, elevated, protected)
};

// The window property by which the system's own password dialogs (the lock
// prompt, the manager's password gate) make themselves known: only they are
// sent the challenge, which they must still answer.
constexpr const char* kChallengeMarkProperty = "Vantakey.challenge";

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The id of the process that owns the window (GetWindowThreadProcessId);
  // 0 when the window is gone.
  virtual std::uint32_t processOf(WindowRef window) = 0;
  // The window belongs to the calling thread (GetWindowThreadProcessId).
  // Only such a window is hidden, restored or prompted for from here: those
  // calls, and the prompt's modal loop, belong on the window's own thread.
  virtual bool onCallingThread(WindowRef window) = 0;
  // The window has the WS_CHILD style.
  virtual bool isChild(WindowRef window) = 0;
  // IsWindowVisible: the window has WS_VISIBLE (minimized ones too).
  virtual bool isVisible(WindowRef window) = 0;
  // IsIconic: the window is minimized.
  virtual bool isMinimized(WindowRef window) = 0;
  // The window's owner (GetWindow with GW_OWNER); kNoWindow when it has none.
  virtual WindowRef owner(WindowRef window) = 0;
  // The bitness of the window's process (IsWow64Process on both).
  virtual Bitness bitness(WindowRef window) = 0;
  // Copy the window's title / class name into buffer, at most bufferLength - 1
  // characters and the NUL. The buffer holds the empty string when the text
  // cannot be read. The title of a window of another thread is read without
  // sending it a message (InternalGetWindowText): a window of another thread
  // of this process would be sent WM_GETTEXT, with no time-out.
  virtual void title(WindowRef window, char* buffer, int bufferLength) = 0;
  virtual void className(WindowRef window, char* buffer, int bufferLength) = 0;
  // The same in UTF-16 (GetWindowTextW / GetClassNameW), so titles in any
  // language are told apart. No message is sent to a window of another
  // thread: its text is read as the system keeps it.
  virtual void titleWide(WindowRef window, char16_t* buffer, int bufferLength) = 0;
  virtual void classNameWide(WindowRef window, char16_t* buffer, int bufferLength) = 0;
  // Full path of the program the library runs in (GetModuleFileNameW of the
  // process's executable); its length, 0 when it cannot be had whole. The
  // check asks once per process, never per activation.
  virtual std::size_t ownProgramPath(char16_t* buffer, std::size_t capacity) = 0;
  // Full path of the program that owns a window of another process; 0 when
  // it cannot be had. Asked only for such windows, which are rare here.
  virtual std::size_t programOf(WindowRef window, char16_t* buffer, std::size_t capacity) = 0;

  // The window carries the mark that the system's own password dialogs set
  // on themselves (kChallengeMarkProperty, GetPropA). 1046 is a private
  // message of a window class; only a window with the mark is sent it.
  virtual bool carriesChallengeMark(WindowRef window) = 0;
  // Send OwnWindowChallenge (1046, wParam = t, lParam = r) and wait for the
  // reply: SendMessageTimeoutA with SMTO_NORMAL and 200 ms. True when the send
  // succeeded; reply receives the low 32 bits of the message result.
  virtual bool challenge(WindowRef window, std::uint32_t t, std::uint32_t r,
                         std::uint32_t& reply) = 0;

  // ShowWindow(SW_HIDE).
  virtual void hide(WindowRef window) = 0;
  // ShowWindow(SW_SHOWMINNOACTIVE).
  virtual void showMinimizedNoActivate(WindowRef window) = 0;
  // The window is the foreground window, or the active window of the calling
  // thread.
  virtual bool isActive(WindowRef window) = 0;
  // Minimized, and no longer active: ShowWindow(SW_HIDE), which hands the
  // activation on to another window, then ShowWindow(SW_SHOWMINNOACTIVE).
  // (SW_MINIMIZE alone does not move the activation everywhere.)
  virtual void minimizeAndDeactivate(WindowRef window) = 0;
  // Give the window back to the user: ShowWindow(SW_SHOWNORMAL), SetFocus,
  // SetActiveWindow, RedrawWindow with RDW_INVALIDATE | RDW_INTERNALPAINT |
  // RDW_ERASE | RDW_FRAME (0x407). The activation re-enters the hooks.
  virtual void restore(WindowRef window) = 0;
  // What the window composition shows of the window in taskbar thumbnails,
  // Alt-Tab, Task View and peek: with `iconic` only its icon and no peek
  // preview, else its contents again. DwmSetWindowAttribute with
  // DWMWA_FORCE_ICONIC_REPRESENTATION and DWMWA_DISALLOW_PEEK, both set to
  // `iconic`; allowed from the window's own process only, where the hooks
  // run. dwmapi.dll is loaded on the first call (from the system folder);
  // where it is missing, or there is no composition, nothing happens.
  virtual void setIconicThumbnail(WindowRef window, bool iconic) = 0;
  // PostMessageA(WM_CLOSE, 0, 0).
  virtual void postClose(WindowRef window) = 0;
  // The whole shutdown sequence (privilege or taskbar, then ExitWindowsEx with
  // EWX_SHUTDOWN | EWX_FORCE); results are ignored.
  virtual void shutdownComputer() = 0;

  // The runtime's time(): seconds since 1970 UTC, as the table stores it.
  virtual std::int32_t now() = 0;

  // Run the lock prompt modally on the calling thread and return its end code
  // (PasswordAccepted, or 0; 0 also when the dialog could not be created).
  // The Win32 adapter runs DialogBoxParamA with the library's module, dialog
  // resource 101, no owner, and the generic dialog procedure bound to `logic`
  // (a LockPrompt built by the check). `param` describes the prompt; both live
  // on the check's stack for the whole prompt.
  virtual int showLockPrompt(const PromptParam& param, DialogLogic& logic) = 0;
};

}  // namespace vk
