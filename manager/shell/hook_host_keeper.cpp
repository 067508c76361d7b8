#include "manager/shell/hook_host_keeper.h"

namespace vk {

void HookHostKeeper::start(WindowRef trayWindow) {
  stopped_ = false;
  host_.startWatching(trayWindow);
}

bool HookHostKeeper::onReport(std::uintptr_t bits, std::intptr_t status) {
  if (stopped_) return false;
  if (status != static_cast<std::intptr_t>(HookHostStatus::Running) &&
      status != static_cast<std::intptr_t>(HookHostStatus::Missing) &&
      status != static_cast<std::intptr_t>(HookHostStatus::Failed)) {
    return false;
  }
  const HookHostStatus reported = static_cast<HookHostStatus>(status);
  HookHostStatus* slot = bits == 64 ? &status64_ : bits == 32 ? &status32_ : nullptr;
  if (slot == nullptr) return false;
  const char* before = tip("");
  *slot = reported;
  if (reported != HookHostStatus::Running) {
    if (bits == 64 && !told64_) {
      told64_ = true;
      notice_ = reported == HookHostStatus::Missing ? kGateLibraryMissingText : kHooksFailedText;
    } else if (bits == 32 && !told32_) {
      told32_ = true;
      notice_ = kHookHostMissingText;
    }
  }
  return before != tip("");
}

void HookHostKeeper::stop() {
  if (stopped_) return;
  stopped_ = true;
  host_.stopProtection();
}

const char* HookHostKeeper::tip(const char* normalTip) const {
  if (status64_ == HookHostStatus::Missing) return kGateLibraryMissingTip;
  if (status64_ == HookHostStatus::Failed) return kHooksFailedTip;
  if (status32_ != HookHostStatus::Running) return kHookHostMissingTip;
  return normalTip;
}

const char* HookHostKeeper::takeNotice() {
  const char* notice = notice_;
  notice_ = nullptr;
  return notice;
}

}  // namespace vk
