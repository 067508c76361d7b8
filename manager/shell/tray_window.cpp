#include "manager/shell/tray_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "manager/shell/about_dialog.h"

namespace vk {

static_assert(std::char_traits<char>::length(kTrayTip) <= kTrayTipMaxLength, "tip fits");
static_assert(std::char_traits<char>::length(kHookHostMissingTip) <= kTrayTipMaxLength, "tip fits");

TrayWindow::TrayWindow(ShellPlatform& system, const ManagerSettings& settings,
                       ManagerWindow& manager, DialogRunner& runner)
    : system_(system), settings_(settings), manager_(manager), runner_(runner) {}

void TrayWindow::watchHookHosts(HookHostKeeper* keeper) {
  hookHost_ = keeper;
  composeTip();
}

void TrayWindow::composeTip() {
  const char* tip = hookHost_ != nullptr ? hookHost_->tip(kTrayTip) : kTrayTip;
  tip_.assign(tip, std::min(std::strlen(tip), kTrayTipMaxLength));
}

void TrayWindow::startSessionNotifications() {
  sessionNotificationsWanted_ = true;
  if (!sessionNotificationsOn_) sessionNotificationsOn_ = system_.registerSessionNotifications();
}

void TrayWindow::stopSessionNotifications() {
  sessionNotificationsWanted_ = false;
  if (sessionNotificationsOn_) system_.unregisterSessionNotifications();
  sessionNotificationsOn_ = false;
}

namespace {

bool userSteppedAway(std::uintptr_t sessionEvent) {
  return sessionEvent == kSessionLock || sessionEvent == kSessionConsoleDisconnect ||
         sessionEvent == kSessionRemoteDisconnect;
}

}  // namespace

bool TrayWindow::onMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                           std::intptr_t& result) {
  switch (message) {
    case kMessageDestroy:
      system_.postQuit();
      return false;
    case kMessageClose:
      // Not DestroyWindow, which would end the manager without the system
      // password; the hooks would stay with the hosts, but the icon would go.
      result = 0;
      return true;
    case kHookHostReportMessage:
      if (hookHost_ == nullptr) return false;
      if (hookHost_->onReport(wParam, lParam)) {
        composeTip();
        if (!sessionEnded_) system_.modifyTrayIcon(tip());
      }
      if (const char* notice = hookHost_->takeNotice()) {
        if (notice_) notice_(notice);
      }
      result = 0;
      return true;
    case kProtectionStoppedMessage:
      // Anyone may post the message; only the event itself counts.
      if (hookHost_ != nullptr && !hookHost_->stopped() && hookHost_->stopRequested()) {
        system_.postQuit();
      }
      result = 0;
      return true;
    case kMessageTimer:
      if (wParam != kTrayTimerId) return false;
      if (!sessionEnded_ && tick_) tick_();
      // After the notification area was rebuilt (the shell restarted) the icon
      // is gone and only NIM_ADD brings it back; but not once the session has
      // ended and the icon was removed on purpose.
      if (!sessionEnded_ && !system_.modifyTrayIcon(tip())) system_.addTrayIcon(tip());
      if (!sessionEnded_ && sessionNotificationsWanted_ && !sessionNotificationsOn_) {
        startSessionNotifications();
      }
      result = 0;
      return true;
    case kMessageEndSession:
      // wParam false: the log-off was cancelled after all.
      if (settings_.shutDownAtLogOff && wParam != 0) {
        sessionEnded_ = true;
        if (endSession_) endSession_();
        system_.postQuit();
      }
      return false;
    case kMessageSessionChange:
      // Unlock, logon, connect and the rest give nobody new access.
      if (userSteppedAway(wParam)) manager_.lockAllNow(false);
      return false;
    case kMessagePowerBroadcast:
      if (wParam != kPowerSuspend) return false;
      manager_.lockAllNow(false);
      result = kPowerBroadcastHandled;
      return true;
    case kTrayNotifyMessage:
      if (wParam != kTrayIconId) return false;
      if (lParam == kMouseRightDown) {
        showIconMenu();
      } else if (lParam == kMouseLeftDoubleClick) {
        manager_.open();
      }
      return false;
    default:
      return false;
  }
}

void TrayWindow::showIconMenu() {
  switch (system_.showIconMenu()) {
    case kIconMenuOpenManager:
      manager_.open();
      break;
    case kIconMenuAbout:
      openAbout(system_, runner_, kNoWindow);
      break;
    case kIconMenuLockAllNow:
      manager_.lockAllNow(true);
      break;
    default:
      break;
  }
}

}  // namespace vk
